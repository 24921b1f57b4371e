#pragma once
// Prepares a bitmap so that chosen colours can be drawn on it exactly.
#include <span>

#include "platform/Bitmap.h"
#include "platform/Color.h"

namespace talvo {

// Makes every colour of colors drawable on bitmap exactly as chosen, keeping
// the colour of every pixel it already has:
// - 1-, 4- and 8-bit: a colour no palette entry holds is appended to the
//   palette, past every index a pixel uses (indices between the palette's
//   end and the first new entry get black entries, the colour they show
//   now). When the palette has no room for all of them, a 1- or 4-bit bitmap
//   becomes 8-bit (indices and palette kept) and gains them there; an 8-bit
//   bitmap becomes 24-bit.
// - 15- and 16-bit: becomes 24-bit when a colour does not survive the format's
//   5- and 6-bit channels.
// - 24- and 32-bit: nothing to do.
// clNone stands for no colour and is skipped, as is a palette-entry colour
// that names an entry of the palette; any other value counts by its red,
// green and blue, as the canvas draws it. A bitmap without pixels is left
// alone.
void MakeColorsExact(TBitmap& bitmap, std::span<const TColor> colors);

}  // namespace talvo
