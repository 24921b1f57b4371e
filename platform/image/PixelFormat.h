#pragma once
#include <cstdint>

namespace talvo {

// The bitmap's pixel formats in their ordinal order. pfDevice stands for a
// device-dependent bitmap and pfCustom for a layout of no fixed depth; a
// TBitmap stores pfDevice as 24 bits and refuses pfCustom.
enum class TPixelFormat : std::uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom,
};

// Bits per pixel of a stored format (1, 4, 8, 15, 16, 24 or 32; 15 occupies 16).
int StorageBits(TPixelFormat format);
bool IsIndexed(TPixelFormat format);

}  // namespace talvo
