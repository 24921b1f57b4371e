// Fuzz target: the BMP reader, on the input as a BMP file and (without its
// 14-byte file header) as a DIB block. Any input must either load or raise
// EInvalidGraphic; a loaded bitmap must write as a BMP file that reads back
// with the same format, size and colours.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/bmp/Bmp.h"
#include "platform/io/Stream.h"

namespace {

using talvo::fuzz::Require;

// Round trips stay quick: larger pictures are only read.
constexpr long kMaxRoundTripPixels = 1L << 16;

void CheckRoundTrip(const talvo::TBitmap& bitmap) {
  if (bitmap.Empty() || long{bitmap.Width()} * bitmap.Height() > kMaxRoundTripPixels) return;
  talvo::TMemoryStream file;
  talvo::WriteBmp(file, bitmap);
  file.SetPosition(0);
  talvo::TBitmap again;
  talvo::ReadBmp(file, again);
  Require(again.PixelFormat() == bitmap.PixelFormat(), "pixel format changed by a BMP round trip");
  Require(again.Width() == bitmap.Width() && again.Height() == bitmap.Height(), "size changed by a BMP round trip");
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      Require(again.Pixel(x, y) == bitmap.Pixel(x, y), "colour changed by a BMP round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  {
    talvo::TBitmap bitmap;
    bool loaded = true;
    try {
      talvo::TMemoryStream stream(bytes);
      talvo::ReadBmp(stream, bitmap);
    } catch (const talvo::EInvalidGraphic&) {
      Require(bitmap.Empty(), "a failed BMP read left pixels behind");
      loaded = false;
    }
    if (loaded) CheckRoundTrip(bitmap);
  }
  constexpr std::size_t kFileHeaderBytes = 14;
  if (size > kFileHeaderBytes) {
    talvo::TBitmap bitmap;
    try {
      talvo::ReadDib(std::span<const std::uint8_t>(bytes).subspan(kFileHeaderBytes), bitmap);
    } catch (const talvo::EInvalidGraphic&) {
      Require(bitmap.Empty(), "a failed DIB read left pixels behind");
    }
  }
  return 0;
}
