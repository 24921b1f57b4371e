/*
 * Writes colours into bitmap rows byte by byte, for each pixel format. ResolveInk turns a colour
 * into a TInk for one target. FillRectangle and DrawCoverage can then call PutPixel per pixel
 * without repeating the palette search. Both clip through ClipToBitmap first, which keeps every
 * column and row PutPixel receives on the bitmap. DrawCoverage blends on direct-colour bitmaps by
 * reading each pixel back as a colour, and applies a threshold on indexed ones.
 */
#include "platform/text/TextRaster.h"

#include <algorithm>

#include "platform/image/Palette.h"

namespace talvo {
namespace {

// Threshold for indexed targets: 128 out of 255, about half.
constexpr unsigned kHalfCoverage = 128;

// Coverage-weighted average of below and ink out of 255, rounded to nearest by the +127. Example:
// below 0, ink 255, coverage 128 gives (0 + 32640 + 127) / 255 = 128.
std::uint8_t Mix(unsigned below, unsigned ink, unsigned coverage) {
  return static_cast<std::uint8_t>((below * (255 - coverage) + ink * coverage + 127) / 255);
}

// Stores a 16-bit pixel with its low byte first.
void PutWord(std::uint8_t* pixel, unsigned word) {
  pixel[0] = static_cast<std::uint8_t>(word);
  pixel[1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

TInk ResolveInk(const TBitmap& target, TColor color) {
  const TPalette& palette = target.Palette();
  if (IsPaletteIndexColor(color)) {
    // The low byte is the entry number. An entry past the palette's end falls through and is read
    // as RGB with bit 24 dropped.
    const int index = color & 0xFF;
    if (index < palette.Count()) return {palette.ColorAt(index), index};
  }
  const TColor rgb = color & 0xFFFFFF;
  return {rgb, IsIndexed(target.PixelFormat()) ? NearestPaletteEntry(palette, rgb) : 0};
}

TRect ClipToBitmap(const TBitmap& target, const TRect& rect) {
  const TRect clipped{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, target.Width()),
                      std::min(rect.Bottom, target.Height())};
  if (clipped.Left >= clipped.Right || clipped.Top >= clipped.Bottom) return {};
  return clipped;
}

void PutPixel(std::uint8_t* row, int x, TPixelFormat format, const TInk& ink) {
  const unsigned r = RedOf(ink.Color), g = GreenOf(ink.Color), b = BlueOf(ink.Color);
  switch (format) {
    case TPixelFormat::pf1bit: {
      // The leftmost pixel is the high bit: x = 10 touches byte 1 with mask 0x20.
      const unsigned mask = 0x80u >> (x & 7);
      row[x >> 3] = static_cast<std::uint8_t>((ink.Index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      break;
    }
    case TPixelFormat::pf4bit: {
      // Even columns take the high nibble and odd columns the low nibble.
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((ink.Index & 0xF) << shift));
      break;
    }
    case TPixelFormat::pf8bit:
      row[x] = static_cast<std::uint8_t>(ink.Index);
      break;
    case TPixelFormat::pf15bit:
      // Keeps the top 5 bits of each channel with red highest, so pure red becomes 0x7C00.
      PutWord(row + 2 * x, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      break;
    case TPixelFormat::pf16bit:
      // Green keeps 6 bits here, so pure red becomes 0xF800.
      PutWord(row + 2 * x, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      break;
    case TPixelFormat::pf32bit:  // the fourth byte is left as it is
      row[4 * x] = static_cast<std::uint8_t>(b);
      row[4 * x + 1] = static_cast<std::uint8_t>(g);
      row[4 * x + 2] = static_cast<std::uint8_t>(r);
      break;
    // Any other format is written as three bytes: blue, green, red.
    default:
      row[3 * x] = static_cast<std::uint8_t>(b);
      row[3 * x + 1] = static_cast<std::uint8_t>(g);
      row[3 * x + 2] = static_cast<std::uint8_t>(r);
  }
}

void FillRectangle(TBitmap& target, const TRect& rect, const TInk& ink) {
  const TRect area = ClipToBitmap(target, rect);
  const TPixelFormat format = target.PixelFormat();
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint8_t* row = target.ScanLine(y);
    for (int x = area.Left; x < area.Right; ++x) PutPixel(row, x, format, ink);
  }
}

void DrawCoverage(TBitmap& target, const TCoverageMask& mask, int x, int y, const TInk& ink) {
  const int left = x + mask.Left, top = y + mask.Top;
  const TRect area = ClipToBitmap(target, {left, top, left + mask.Width, top + mask.Height});
  const TPixelFormat format = target.PixelFormat();
  const bool indexed = IsIndexed(format);
  for (int py = area.Top; py < area.Bottom; ++py) {
    std::uint8_t* row = target.ScanLine(py);
    for (int px = area.Left; px < area.Right; ++px) {
      const unsigned coverage = mask.At(px - left, py - top);
      // Indexed pixels cannot blend: below half coverage the pixel is left alone, and from half up
      // it takes the ink's palette entry.
      if (coverage == 0 || (indexed && coverage < kHalfCoverage)) continue;
      if (indexed || coverage == 255) {
        PutPixel(row, px, format, ink);
        continue;
      }
      // Only direct-colour formats reach this point. The existing pixel is read back as a colour,
      // and the blend is written as plain RGB.
      const TColor below = target.Pixel(px, py);
      const TColor mixed =
          RGBColor(Mix(RedOf(below), RedOf(ink.Color), coverage), Mix(GreenOf(below), GreenOf(ink.Color), coverage),
                   Mix(BlueOf(below), BlueOf(ink.Color), coverage));
      PutPixel(row, px, format, {mixed, 0});
    }
  }
}

}  // namespace talvo
