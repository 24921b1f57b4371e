// Fuzz target: encode a picture built from the input (size, pixel format,
// palette, pixels, mask, grey output, interlace, filter mode, compression
// level, image data chunk size), decode the file, and require the colours
// (and the mask) back exactly. Grey output is checked against the grey level
// of each source colour; it is only asked of 8-, 24- and 32-bit sources.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/io/Stream.h"
#include "png/PngPicture.h"
#include "png/write/OutputFormat.h"

namespace {

using talvo::TBitmap;
using talvo::TPixelFormat;
using talvo::fuzz::InputReader;
using talvo::fuzz::Require;

constexpr int kMaxSide = 48;
constexpr TPixelFormat kFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                     TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                     TPixelFormat::pf32bit};

// Stores a palette index of the given depth at pixel x, most significant bits first.
void StoreIndex(std::uint8_t* row, int x, int bits, int index) {
  const int perByte = 8 / bits;
  const int shift = (perByte - 1 - x % perByte) * bits;
  std::uint8_t& byte = row[x / perByte];
  byte = static_cast<std::uint8_t>((byte & ~(((1 << bits) - 1) << shift)) | (index << shift));
}

void FillPixels(TBitmap& bitmap, InputReader& input) {
  const int bits = bitmap.BitsPerPixel();
  if (talvo::IsIndexed(bitmap.PixelFormat())) {
    std::vector<talvo::TPaletteEntry> entries(static_cast<std::size_t>(input.Range(1, 1 << bits)));
    for (auto& e : entries) e = {input.Byte(), input.Byte(), input.Byte(), 0};
    bitmap.SetPalette(talvo::TPalette(entries));
    const int count = static_cast<int>(entries.size());
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) StoreIndex(bitmap.ScanLine(y), x, bits, input.PixelByte() % count);
    return;
  }
  const int used = bitmap.Width() * bits / 8;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int i = 0; i < used; ++i) bitmap.ScanLine(y)[i] = input.PixelByte();
}

talvo::TColor GreyOf(talvo::TColor color) {
  const std::uint8_t g = talvo::GrayLevel(talvo::RedOf(color), talvo::GreenOf(color), talvo::BlueOf(color));
  return static_cast<talvo::TColor>(g | g << 8 | g << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(std::span<const std::uint8_t>(data, size));
  const TPixelFormat format = kFormats[input.Range(0, std::size(kFormats) - 1)];
  const int width = input.Range(1, kMaxSide);
  const int height = input.Range(1, kMaxSide);

  talvo::TDUVOZA original;
  original.Interlace = static_cast<std::uint8_t>(input.Range(0, 1));
  original.FilterMode = static_cast<std::uint8_t>(input.Range(0, 5));
  original.CompressionLevel = input.Range(-1, 9);
  // The encoder accepts image data chunks of 256 to 100000 bytes.
  original.IDATSize = 256 + (input.Byte() << 8 | input.Byte());
  const bool greyable =
      format == TPixelFormat::pf8bit || format == TPixelFormat::pf24bit || format == TPixelFormat::pf32bit;
  original.Grayscale = input.Flag() && greyable;
  const bool withMask = input.Flag() && !talvo::IsIndexed(format);
  // RGB565 output is only lossless for pictures that were RGB565 to begin with.
  const bool allow16 = input.Flag() && format == TPixelFormat::pf16bit;

  TBitmap& source = original.Bitmap();
  source.SetPixelFormat(format);
  source.SetSize(width, height);
  if (withMask) {
    TBitmap& mask = original.AlphaBitmap();
    mask.SetPixelFormat(TPixelFormat::pf8bit);
    mask.SetSize(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) mask.ScanLine(y)[x] = input.PixelByte();
    original.HasAlpha = true;
  }
  FillPixels(source, input);

  talvo::TMemoryStream file;
  original.SaveToStream(file);
  file.SetPosition(0);
  talvo::TDUVOZA decoded;
  decoded.Use16BitOutput = allow16;
  decoded.LoadFromStream(file);

  Require(decoded.Width() == width && decoded.Height() == height, "size changed by a round trip");
  Require(decoded.Interlace == original.Interlace, "interlace changed by a round trip");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const talvo::TColor expected = original.Grayscale ? GreyOf(source.Pixel(x, y)) : source.Pixel(x, y);
      Require(decoded.Bitmap().Pixel(x, y) == expected, "colour changed by a round trip");
    }
  Require(decoded.HasAlpha == withMask, "alpha presence changed by a round trip");
  if (withMask)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        Require(decoded.AlphaBitmap().ScanLine(y)[x] == original.AlphaBitmap().ScanLine(y)[x],
                "mask changed by a round trip");
  return 0;
}
