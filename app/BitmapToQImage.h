#pragma once
// Display copy of a bitmap.
#include <QImage>

#include "platform/Bitmap.h"

namespace talvo {

// A QImage of the bitmap's pixels, whatever its pixel format (palettes and
// packed formats are expanded); a null image for an empty bitmap.
QImage BitmapToQImage(const TBitmap& bitmap);

}  // namespace talvo
