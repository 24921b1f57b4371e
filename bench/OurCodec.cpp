/*
 * Runs the program's own codec calls for the benchmark against memory streams instead of files.
 */
#include "bench/OurCodec.h"

#include "app/core/StampNotice.h"
#include "platform/bmp/Bmp.h"
#include "platform/io/Stream.h"

namespace talvo::bench {
namespace {

constexpr std::int32_t kLevel = 6;

}  // namespace

std::unique_ptr<TDUVOZA> LoadPicture(const CorpusFile& file) {
  TReadOnlyMemoryStream stream(file.bytes);
  auto picture = std::make_unique<TDUVOZA>();
  picture->LoadFromStream(stream);
  return picture;
}

std::uint8_t DecodeWithOurs(const CorpusFile& file) {
  const auto picture = LoadPicture(file);
  const TBitmap& image = picture->Image();
  // Returns one byte from the middle row, so the decoded image is actually used.
  return image.ScanLine(image.Height() / 2)[0];
}

std::vector<std::uint8_t> EncodeWithOurs(TDUVOZA& picture, std::uint8_t filterMode) {
  // These settings are written onto the caller's picture and stay set after the call.
  picture.CompressionLevel = kLevel;
  picture.FilterMode = filterMode;
  picture.StampCurrentTime = false;
  TMemoryStream out;
  picture.SaveToStream(out);
  return out.TakeBytes();
}

void ReadBmpFromMemory(const std::vector<std::uint8_t>& bytes, TBitmap& bitmap) {
  TReadOnlyMemoryStream stream(bytes);
  ReadBmp(stream, bitmap);
}

// A default-constructed KirrunSetting supplies the stamp's settings.
void StampWithDefaults(TBitmap& bitmap) { StampNotice(bitmap, KirrunSetting{}); }

}  // namespace talvo::bench
