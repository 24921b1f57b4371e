#pragma once
// Helpers of the encoder tests: encode a bitmap into memory, check the file
// with pngcheck, and seeded random bitmaps. The chunk walker and libpng come
// from the shared support library.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "png/PngFormat.h"
#include "png/write/PngWriteStream.h"
#include "support/HostProgram.h"
#include "support/TestSupport.h"
#include "support/png/LibpngDecoder.h"
#include "support/png/PngChunks.h"

namespace talvo::test {

// Runs an encoder configured by setup over bitmap and returns the file bytes.
inline std::vector<std::uint8_t> Encode(TBitmap& bitmap, const std::function<void(TDUVOZAWriteStream&)>& setup = {}) {
  TDUVOZAWriteStream encoder;
  encoder.StampCurrentTime = false;
  if (setup) setup(encoder);
  TMemoryStream out;
  encoder.WriteToStream(bitmap, out);
  return out.TakeBytes();
}

// pngcheck's verdict on a file: empty when it passes, else its output. Where
// the host's programs cannot be started (on Windows itself), libpng, built for
// Windows, checks the file in-process (CRCs included) and its message is the
// complaint.
inline std::string PngcheckComplaint(const std::vector<std::uint8_t>& file) {
  if (!HostProgramsUnavailable().empty()) return DecodeWithLibpng(file).error;
  const ScratchDir dir;
  const std::filesystem::path path = dir / "checked.png";
  WriteWholeFile(path, file);
  const ProgramRun run = RunHostProgram("/usr/bin/pngcheck", {"-q", HostPath(path)});
  if (run.Status == 0) return "";
  const std::string output = run.Output + run.Errors;
  return output.empty() ? "pngcheck failed with status " + std::to_string(run.Status) : output;
}

// A bitmap of the given format whose every row byte comes from a seeded generator.
inline std::unique_ptr<TBitmap> RandomBitmap(TPixelFormat format, int width, int height, unsigned seed) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int i = 0; i < bitmap->RowBytes(); ++i) row[i] = static_cast<std::uint8_t>(random());
  }
  return bitmap;
}

// An 8-bit grey-palette mask of the given size with seeded bytes.
inline std::unique_ptr<TBitmap> RandomMask(int width, int height, unsigned seed) {
  auto mask = RandomBitmap(TPixelFormat::pf8bit, width, height, seed);
  mask->SetPalette(DefaultPalette(8));
  return mask;
}

}  // namespace talvo::test
