#pragma once
// Conversion of 16- and 32-bit pixels with arbitrary channel masks.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/bmp/BmpFormat.h"
#include "platform/image/PixelFormat.h"

namespace talvo::bmp {

// One channel of a bit-field pixel: where it sits and how its values widen
// to 8 bits (bit replication, so 5-bit 31 becomes 255).
class ChannelMask {
 public:
  ChannelMask() = default;
  // Raises EInvalidGraphic unless the mask's set bits are contiguous.
  explicit ChannelMask(std::uint32_t mask);
  std::uint8_t Extract(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel & mask_) >> shift_;
    return bits_ > 8 ? static_cast<std::uint8_t>(value >> (bits_ - 8)) : widen_[value];
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
  std::vector<std::uint8_t> widen_ = std::vector<std::uint8_t>(1, 0);  // by channel value when bits_ <= 8
};

// How rows of a 16- or 32-bit file become bitmap rows: copied as they are
// when the masks match a bitmap format (RGB555, RGB565, BGRX), otherwise
// converted to BGR24 (no alpha) or BGRX32 (alpha in the fourth byte).
class BitFieldLayout {
 public:
  // Raises EInvalidGraphic for masks that are not contiguous, reach past
  // sourceBits, or leave red, green and blue all empty.
  BitFieldLayout(const BitFields& masks, int sourceBits);

  TPixelFormat Format() const { return format_; }
  bool CopiesRows() const { return copiesRows_; }
  // Converts width pixels; src and dst must not overlap. Only for layouts
  // that do not copy rows.
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int width) const;

 private:
  int sourceBits_;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  bool copiesRows_ = false;
  std::array<ChannelMask, 4> channels_;  // red, green, blue, alpha
  bool hasAlpha_ = false;
};

}  // namespace talvo::bmp
