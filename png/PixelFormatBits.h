#pragma once
// The map between bits per pixel and the bitmap's pixel format, used by the
// buffered read and write streams.
#include "platform/image/PixelFormat.h"

namespace talvo {

// 1, 4, 8, 15, 16 and 32 give that format; anything else (24 included) pf24bit.
TPixelFormat BitsToPixelFormat(int Bits);
// Looks at the ordinal with bit 7 cleared: pfDevice 24, pf1bit 1, ... pf32bit
// 32, pfCustom 15, any higher ordinal 24.
int PixelFormatToBits(TPixelFormat Format);

}  // namespace talvo
