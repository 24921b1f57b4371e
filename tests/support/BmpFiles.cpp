/*
 * Builds BMP files byte by byte. BmpRows lays out bottom-up pixel rows, each padded to 4 bytes,
 * from a per-pixel callback. BmpFile wraps any pixel bytes in a file header, a 40-byte info header
 * and a blue-green-red-zero colour table. MakeBmp and MakeSolidBmp24 chain the two with
 * compression 0, and every multi-byte field goes out little-endian through PutLE.
 */
#include "support/BmpFiles.h"

namespace talvo::test {
namespace {

// Low byte first: 0x01020304 with bytes 4 gives 04 03 02 01, and with bytes 2 only 04 03.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> BmpFile(int width, int height, int bits, std::uint32_t compression,
                                  const std::vector<TColor>& palette, const std::vector<std::uint8_t>& pixels) {
  const auto tableBytes = static_cast<std::uint32_t>(palette.size() * 4);
  // The 14-byte file header, the 40-byte info header and 4 bytes per palette entry come before the
  // pixels, so 256 greys give 1078.
  const std::uint32_t offset = 14 + 40 + tableBytes;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The file-size field is the pixel offset plus the pixel bytes, whatever compression says.
  PutLE(out, offset + static_cast<std::uint32_t>(pixels.size()), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  // Info header size, then width and height; a positive height is what makes the rows bottom-up.
  PutLE(out, 40, 4);
  PutLE(out, static_cast<std::uint32_t>(width), 4);
  PutLE(out, static_cast<std::uint32_t>(height), 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<std::uint32_t>(bits), 2);
  PutLE(out, compression, 4);
  PutLE(out, static_cast<std::uint32_t>(pixels.size()), 4);
  // Horizontal and vertical resolution in pixels per metre, the same on both axes.
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  // Colours used is the palette size, and the last field, colours important, stays 0.
  PutLE(out, static_cast<std::uint32_t>(palette.size()), 4);
  PutLE(out, 0, 4);
  for (TColor c : palette) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<std::uint8_t> BmpRows(int width, int height, int bits,
                                  const std::function<std::uint32_t(int x, int y)>& pixel) {
  // Rows round up to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes,
  // 15 of pixels and 1 of padding.
  const auto rowBytes = static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
  std::vector<std::uint8_t> out;
  // Rows are emitted from the bottom one up, as a positive-height BMP stores them.
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = pixel(x, y);
      if (bits == 24) {
        const auto c = static_cast<TColor>(value);
        out.push_back(BlueOf(c));
        out.push_back(GreenOf(c));
        out.push_back(RedOf(c));
      } else {
        out.push_back(static_cast<std::uint8_t>(value));
      }
    }
    // Pads the row with zeros up to rowBytes.
    out.resize(rowStart + rowBytes, 0);
  }
  return out;
}

std::vector<std::uint8_t> MakeBmp(int width, int height, int bits, const std::vector<TColor>& palette,
                                  const std::function<std::uint32_t(int x, int y)>& pixel) {
  return BmpFile(width, height, bits, 0, palette, BmpRows(width, height, bits, pixel));
}

std::vector<std::uint8_t> MakeSolidBmp24(int width, int height, TColor colour) {
  return MakeBmp(width, height, 24, {}, [colour](int, int) { return static_cast<std::uint32_t>(colour); });
}

std::vector<TColor> GreyLevels(int count) {
  std::vector<TColor> levels;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    levels.push_back(RGBColor(v, v, v));
  }
  return levels;
}

}  // namespace talvo::test
