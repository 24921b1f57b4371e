/*
 * Turns a bitmap into a QImage by way of a 24-bit BGR copy: its rows go straight into a BGR888
 * image, or, given a fitting 8-bit mask, pixel by pixel into ARGB32.
 */
#include "app/BitmapToQImage.h"

#include <cstring>

namespace talvo {

namespace {
constexpr int kOpaque = 255;

// Only an 8-bit mask of the bitmap's exact size counts; otherwise the image is opaque.
bool MaskFits(const TBitmap& bitmap, const TBitmap* mask) {
  return mask != nullptr && mask->PixelFormat() == TPixelFormat::pf8bit && mask->Width() == bitmap.Width() &&
         mask->Height() == bitmap.Height();
}

// Copies BGR rows into a BGR888 image; widths in pixels.
QImage OpaqueImage(const TBitmap& bgr) {
  QImage image(bgr.Width(), bgr.Height(), QImage::Format_BGR888);
  const auto rowBytes = static_cast<std::size_t>(bgr.Width()) * 3;
  // Copied row by row because QImage pads each scanline to four bytes.
  for (int row = 0; row < bgr.Height(); ++row) std::memcpy(image.scanLine(row), bgr.ScanLine(row), rowBytes);
  return image;
}

QImage ImageWithAlpha(const TBitmap& bgr, const TBitmap& mask) {
  QImage image(bgr.Width(), bgr.Height(), QImage::Format_ARGB32);
  for (int row = 0; row < bgr.Height(); ++row) {
    const std::uint8_t* source = bgr.ScanLine(row);
    const std::uint8_t* transparency = mask.ScanLine(row);
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < bgr.Width(); ++x) {
      // Mask bytes count transparency: 0 gives alpha 255, 55 gives 200.
      target[x] = qRgba(source[3 * x + 2], source[3 * x + 1], source[3 * x], kOpaque - transparency[x]);
    }
  }
  return image;
}
}  // namespace

QImage BitmapToQImage(const TBitmap& bitmap, const TBitmap* alphaMask) {
  if (bitmap.Empty()) return {};
  const std::unique_ptr<TBitmap> bgr = bitmap.CopyAs24Bit();
  return MaskFits(bitmap, alphaMask) ? ImageWithAlpha(*bgr, *alphaMask) : OpaqueImage(*bgr);
}

}  // namespace talvo
