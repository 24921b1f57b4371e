/*
 * Maps pixel formats to their stored bits per pixel and tells which formats use a palette.
 */
#include "platform/image/PixelFormat.h"

namespace talvo {

int StorageBits(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf32bit:
      return 32;
    default:
      // pfDevice, pf24bit, pfCustom and any unlisted value all end up here and are stored as 24
      // bits.
      return 24;
  }
}

bool IsIndexed(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit;
}

}  // namespace talvo
