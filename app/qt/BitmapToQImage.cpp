/*
 * Turns a bitmap of any pixel format into a QImage for display. The bitmap is first copied to
 * 24-bit BGR, then alpha comes from the first source that applies: an 8-bit mask of matching size,
 * the bitmap's transparent colour, or none, giving an opaque copy.
 */
#include "app/qt/BitmapToQImage.h"

#include <cstring>
#include <optional>

namespace talvo {

namespace {
constexpr int kOpaque = 255;

// The size is checked against the source bitmap, which the 24-bit copy matches.
bool MaskFits(const TBitmap& bitmap, const TBitmap* mask) {
  return mask != nullptr && mask->PixelFormat() == TPixelFormat::pf8bit && mask->Width() == bitmap.Width() &&
         mask->Height() == bitmap.Height();
}

// The colour a transparent bitmap leaves out, with a palette index resolved
// through its palette; nothing for an opaque bitmap.
std::optional<TColor> TransparentColorOf(const TBitmap& bitmap) {
  const TColor color = bitmap.TransparentColor();
  if (!bitmap.Transparent() || color == clNone) return std::nullopt;
  // The top byte is dropped so that only the RGB part is compared.
  if (!IsPaletteIndexColor(color)) return color & 0xFFFFFF;
  const auto& entries = bitmap.Palette().Entries();
  // The low byte holds the palette index; an index past the palette's end counts as opaque.
  const auto index = static_cast<std::size_t>(color & 0xFF);
  if (index >= entries.size()) return std::nullopt;
  return RGBColor(entries[index].peRed, entries[index].peGreen, entries[index].peBlue);
}

// Copies BGR rows into a BGR888 image; widths in pixels.
QImage OpaqueImage(const TBitmap& bgr) {
  QImage image(bgr.Width(), bgr.Height(), QImage::Format_BGR888);
  // Only the pixel bytes of each row are copied, never any row padding.
  const auto rowBytes = static_cast<std::size_t>(bgr.Width()) * 3;
  for (int row = 0; row < bgr.Height(); ++row) std::memcpy(image.scanLine(row), bgr.ScanLine(row), rowBytes);
  return image;
}

// alphaAt(x, row, blue, green, red) gives each pixel's alpha.
template <typename AlphaAt>
QImage ImageWithAlpha(const TBitmap& bgr, AlphaAt alphaAt) {
  QImage image(bgr.Width(), bgr.Height(), QImage::Format_ARGB32);
  for (int row = 0; row < bgr.Height(); ++row) {
    const std::uint8_t* source = bgr.ScanLine(row);
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < bgr.Width(); ++x) {
      // Bytes are stored blue, green, red in the 24-bit rows.
      const std::uint8_t blue = source[3 * x];
      const std::uint8_t green = source[3 * x + 1];
      const std::uint8_t red = source[3 * x + 2];
      target[x] = qRgba(red, green, blue, alphaAt(x, row, RGBColor(red, green, blue)));
    }
  }
  return image;
}
}  // namespace

QImage BitmapToQImage(const TBitmap& bitmap, const TBitmap* alphaMask) {
  if (bitmap.Empty()) return {};
  const std::unique_ptr<TBitmap> bgr = bitmap.CopyAs24Bit();
  if (MaskFits(bitmap, alphaMask)) {
    // Mask bytes hold 255 minus alpha: byte 0 gives alpha 255 (opaque), and byte 255 gives alpha
    // 0.
    return ImageWithAlpha(*bgr, [alphaMask](int x, int row, TColor) { return kOpaque - alphaMask->ScanLine(row)[x]; });
  }
  if (const auto left = TransparentColorOf(bitmap)) {
    // Only an exact RGB match with the resolved transparent colour is cleared; every other pixel
    // stays fully opaque.
    return ImageWithAlpha(*bgr, [left](int, int, TColor color) { return color == *left ? 0 : kOpaque; });
  }
  return OpaqueImage(*bgr);
}

}  // namespace talvo
