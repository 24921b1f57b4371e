#pragma once
// Pixel-level drawing onto a bitmap of any pixel format: solid rectangles,
// single pixels and text coverage. Every routine clips to the bitmap.
#include <cstdint>

#include "platform/image/Bitmap.h"
#include "platform/image/Color.h"
#include "platform/image/Geometry.h"
#include "platform/text/FontEngine.h"

namespace talvo {

// A colour prepared for one target bitmap: its red, green and blue, and on an
// indexed bitmap the palette entry that stands for it.
struct TInk {
  TColor Color = clBlack;  // 0x00BBGGRR
  int Index = 0;           // used on 1-, 4- and 8-bit bitmaps only
};

// A palette-entry colour (bit 24 set) names that entry of the target's
// palette; any other value is taken as red, green, blue, and an indexed
// target uses its nearest palette entry.
TInk ResolveInk(const TBitmap& target, TColor color);

// The part of rect that lies on the bitmap (empty when none does).
TRect ClipToBitmap(const TBitmap& target, const TRect& rect);

// Fills rect, clipped, with ink.
void FillRectangle(TBitmap& target, const TRect& rect, const TInk& ink);

// Sets one pixel of row (already checked to lie on the bitmap) to ink.
void PutPixel(std::uint8_t* row, int x, TPixelFormat format, const TInk& ink);

// Draws text coverage with the mask's cell origin at (x, y), clipped. On
// indexed bitmaps a pixel takes the ink where coverage reaches half and is
// left alone elsewhere (no smoothing); on 15-, 16-, 24- and 32-bit bitmaps the
// ink is blended over the pixel by its coverage.
void DrawCoverage(TBitmap& target, const TCoverageMask& mask, int x, int y, const TInk& ink);

}  // namespace talvo
