#pragma once
// Buffered stream bases of the codec's encoders and decoders, and the map
// between bits per pixel and the bitmap's pixel format.
#include "platform/PixelFormat.h"

namespace talvo {

// 1, 4, 8, 15, 16 and 32 give that format; anything else (24 included) pf24bit.
TPixelFormat BitsToPixelFormat(int Bits);
// Looks at the ordinal with bit 7 cleared: pfDevice 24, pf1bit 1, ... pf32bit
// 32, pfCustom 15, any higher ordinal 24.
int PixelFormatToBits(TPixelFormat Format);

}  // namespace talvo

// ---- write side: TRURCustomWriteStream, TRURCustomGraphicWriteStream ----
#include "png/RURWriteStream.h"
// ---- read side: TRURCustomReadStream, TRURCustomGraphicReadStream ----
#include "png/RURReadStream.h"
