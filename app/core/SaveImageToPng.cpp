/*
 * Saves the pipeline's working picture as a PNG file next to the source path, with the zlib level
 * taken from the quality setting and each progress step passed on to the pipeline's file progress
 * report.
 */
#include <string>

#include "app/core/DropPipeline.h"
#include "app/core/FileNames.h"
#include "platform/io/SafeFileWrite.h"
#include "png/PngPicture.h"

namespace talvo {

namespace {
constexpr const char* kPngExtension = ".png";
// Quality 1 gives zlib level 9, quality 10 level 0 (stored blocks).
constexpr std::int32_t kPngLevelFromQuality = 10;
}  // namespace

void DropPipeline::SaveImageToPng(const std::string& path) {
  TDUVOZA picture;
  // With quality clamped to 1..10 by LoadSettings the level stays within 0..9, for example quality
  // 4 gives level 6.
  picture.CompressionLevel = kPngLevelFromQuality - setting_.imagequality;
  picture.Assign(*work_);
  picture.OnProgress = [this](TGraphic&, TProgressStage, std::uint8_t percent, bool, const TRect&, const std::string&) {
    ReportFileProgress(percent);
  };
  // The output path is the given path with its extension changed to .png.
  WriteFileAtomically(ChangeFileExt(path, kPngExtension), [&picture](TStream& out) { picture.SaveToStream(out); });
}

}  // namespace talvo
