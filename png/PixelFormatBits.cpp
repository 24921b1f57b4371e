/*
 * Converts between bit counts and TPixelFormat in both directions; values outside either table
 * fall back to pf24bit or 24.
 */
#include "png/PixelFormatBits.h"

namespace talvo {

TPixelFormat BitsToPixelFormat(int Bits) {
  switch (Bits) {
    case 1:
      return TPixelFormat::pf1bit;
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 15:
      return TPixelFormat::pf15bit;
    case 16:
      return TPixelFormat::pf16bit;
    case 32:
      return TPixelFormat::pf32bit;
    default:
      return TPixelFormat::pf24bit;
  }
}

int PixelFormatToBits(TPixelFormat Format) {
  static constexpr int kBits[] = {24, 1, 4, 8, 15, 16, 24, 32, 15};
  const int ordinal = static_cast<int>(Format) & 0x7F;
  // Masking comes first, so an ordinal of 130 reads kBits[2], which is 4; anything still 9 or
  // above gets 24.
  return ordinal < 9 ? kBits[ordinal] : 24;
}

}  // namespace talvo
