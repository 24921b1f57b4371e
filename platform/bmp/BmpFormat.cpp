/*
 * Copies one packed row, zeroing every bit past its last pixel.
 */
#include "platform/bmp/BmpFormat.h"

#include <cstring>

#include "platform/image/ImageSize.h"

namespace talvo::bmp {

void CopyRowWithCleanPadding(const std::uint8_t* src, std::uint8_t* dst, int width, int bits, int rowBytes) {
  const auto used = static_cast<std::size_t>(PackedRowBytes(width, bits).value());
  std::memcpy(dst, src, used);
  const int usedBitsInLastByte = static_cast<int>((static_cast<std::int64_t>(width) * bits) % 8);
  // Width 3 at 1 bit: 0xFF00 >> 3 becomes 0xE0, keeping the three high pixel bits.
  if (usedBitsInLastByte != 0) dst[used - 1] &= static_cast<std::uint8_t>(0xFF00u >> usedBitsInLastByte);
  std::memset(dst + used, 0, static_cast<std::size_t>(rowBytes) - used);
}

}  // namespace talvo::bmp
