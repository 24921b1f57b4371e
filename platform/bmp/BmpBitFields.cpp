/*
 * Validates BMP bit-field masks and turns 16- or 32-bit pixels into bitmap bytes. BitFieldLayout
 * builds one ChannelMask per mask, then either marks rows as copyable unchanged or converts each
 * pixel with ConvertRow into BGR or BGRX.
 */
#include "platform/bmp/BmpBitFields.h"

#include <bit>

#include "platform/Exceptions.h"

namespace talvo::bmp {
namespace {

// Repeats the value downward from the byte's top: 5-bit 16 gives 10000000 | 00000100 = 132, and 31
// gives 255.
std::uint8_t ReplicateBits(std::uint32_t value, int bits) {
  unsigned out = 0;
  for (int filled = 0; filled < 8; filled += bits) {
    const int shift = 8 - bits - filled;
    out |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<std::uint8_t>(out);
}

}  // namespace

ChannelMask::ChannelMask(std::uint32_t mask) : mask_(mask) {
  if (mask == 0) return;
  shift_ = std::countr_zero(mask);
  bits_ = std::popcount(mask);
  // The set bits must be one unbroken run: 0x0500 has two bits spanning three, so it is refused.
  if (bits_ != 32 - std::countl_zero(mask) - shift_) throw EInvalidGraphic(kBadBitFields);
  // Channels of up to 8 bits widen through a table; wider channels keep their top 8 bits, and a
  // zero mask extracts 0.
  if (bits_ <= 8) {
    widen_.resize(std::size_t{1} << bits_);
    for (std::uint32_t v = 0; v < widen_.size(); ++v) widen_[v] = ReplicateBits(v, bits_);
  }
}

BitFieldLayout::BitFieldLayout(const BitFields& masks, int sourceBits) : sourceBits_(sourceBits) {
  const std::uint32_t limit = sourceBits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  const std::uint32_t all[4] = {masks.red, masks.green, masks.blue, masks.alpha};
  for (int i = 0; i < 4; ++i) {
    if ((all[i] & ~limit) != 0) throw EInvalidGraphic(kBadBitFields);
    channels_[static_cast<std::size_t>(i)] = ChannelMask(all[i]);
  }
  if ((masks.red | masks.green | masks.blue) == 0) throw EInvalidGraphic(kBadBitFields);
  hasAlpha_ = masks.alpha != 0;

  const BitFields rgb{masks.red, masks.green, masks.blue, 0};
  // RGB555 and BGRX rows are still copied with a top-bit or top-byte alpha mask; RGB565 must match
  // exactly.
  if (sourceBits == 16 && rgb == kMasksRgb555 && (masks.alpha == 0 || masks.alpha == 0x8000)) {
    format_ = TPixelFormat::pf15bit;
    copiesRows_ = true;
  } else if (sourceBits == 16 && masks == kMasksRgb565) {
    format_ = TPixelFormat::pf16bit;
    copiesRows_ = true;
  } else if (sourceBits == 32 && rgb == kMasksBgrx && (masks.alpha == 0 || masks.alpha == 0xFF000000u)) {
    format_ = TPixelFormat::pf32bit;
    copiesRows_ = true;
  } else {
    format_ = (sourceBits == 32 || hasAlpha_) ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  }
}

void BitFieldLayout::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int width) const {
  const int srcStep = sourceBits_ / 8;
  const int dstStep = format_ == TPixelFormat::pf32bit ? 4 : 3;
  for (int x = 0; x < width; ++x, src += srcStep, dst += dstStep) {
    const std::uint32_t pixel = srcStep == 2 ? ReadLE16(src) : ReadLE32(src);
    // Bitmap rows hold blue, green, red.
    dst[0] = channels_[2].Extract(pixel);
    dst[1] = channels_[1].Extract(pixel);
    dst[2] = channels_[0].Extract(pixel);
    if (dstStep == 4) dst[3] = hasAlpha_ ? channels_[3].Extract(pixel) : 0;
  }
}

}  // namespace talvo::bmp
