#pragma once
// Display copy of a bitmap.
#include <QImage>

#include "platform/image/Bitmap.h"

namespace talvo {

// A QImage of the bitmap's pixels, whatever its pixel format (palettes and
// packed formats are expanded); a null image for an empty bitmap. With an
// alpha mask (an 8-bit bitmap of the same size whose bytes hold 255 - alpha)
// the image carries that alpha; a mask of another size is ignored. Without
// one, a transparent bitmap leaves its transparent colour out (alpha 0).
QImage BitmapToQImage(const TBitmap& bitmap, const TBitmap* alphaMask = nullptr);

}  // namespace talvo
