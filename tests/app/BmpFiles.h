/*
 * Builds BMP file bytes in memory for tests: a 14-byte file header, a 40-byte info header, an
 * optional BGR0 colour table, then bottom-up rows padded to four bytes. MakeBmp takes a per-pixel
 * callback, and MakeSolidBmp24 wraps it for a single colour.
 */
#pragma once
// Builds small BMP files for the pipeline tests, byte by byte, without the
// program's own BMP code: BITMAPINFOHEADER, bottom-up rows padded to 4 bytes.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Color.h"

namespace talvo::test {

inline void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Writes the lowest byte first, as BMP stores every multi-byte field.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// bits is 24 or 8; for 8 bits, palette holds the colours and pixel returns indices.
inline std::vector<std::uint8_t> MakeBmp(int width, int height, int bits, const std::vector<TColor>& palette,
                                         const std::function<std::uint32_t(int x, int y)>& pixel) {
  // Rows round up to whole 32-bit words. For example, width 5 at 24 bits gives 151 / 32 = 4 words,
  // which is 16 bytes for 15 bytes of pixels.
  const int rowBytes = ((width * bits + 31) / 32) * 4;
  const auto tableBytes = static_cast<std::uint32_t>(palette.size() * 4);
  const std::uint32_t offset = 14 + 40 + tableBytes;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLE(out, offset + static_cast<std::uint32_t>(rowBytes * height), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<std::uint32_t>(width), 4);
  // A positive height marks the rows as stored bottom-up, which the row loop below follows.
  PutLE(out, static_cast<std::uint32_t>(height), 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<std::uint32_t>(bits), 2);
  PutLE(out, 0, 4);  // BI_RGB
  PutLE(out, static_cast<std::uint32_t>(rowBytes * height), 4);
  // 2835 pixels per metre in each direction.
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, static_cast<std::uint32_t>(palette.size()), 4);
  PutLE(out, 0, 4);
  for (TColor c : palette) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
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
        // Only the low byte of an 8-bit index is stored.
        out.push_back(static_cast<std::uint8_t>(value));
      }
    }
    // Pads the row with zero bytes up to rowBytes.
    out.resize(rowStart + static_cast<std::size_t>(rowBytes), 0);
  }
  return out;
}

inline std::vector<std::uint8_t> MakeSolidBmp24(int width, int height, TColor colour) {
  return MakeBmp(width, height, 24, {}, [colour](int, int) { return static_cast<std::uint32_t>(colour); });
}

}  // namespace talvo::test
