#include "app/BitmapToQImage.h"

#include <cstring>

namespace talvo {

QImage BitmapToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  const std::unique_ptr<TBitmap> bgr = bitmap.CopyAs24Bit();
  QImage image(bgr->Width(), bgr->Height(), QImage::Format_BGR888);
  const auto rowBytes = static_cast<std::size_t>(bgr->Width()) * 3;
  for (int row = 0; row < bgr->Height(); ++row) {
    std::memcpy(image.scanLine(row), bgr->ScanLine(row), rowBytes);
  }
  return image;
}

}  // namespace talvo
