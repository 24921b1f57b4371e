#pragma once
// Reads one palette index out of a bitmap's packed rows (1, 4 or 8 bits per
// pixel, the leftmost pixel in the high bits of its byte).
#include "platform/image/Bitmap.h"

namespace talvo::test {

inline int PackedIndex(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  switch (bitmap.BitsPerPixel()) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
    default:
      return row[x];
  }
}

}  // namespace talvo::test
