/*
 * Makes chosen colours exactly drawable on a bitmap. MakeColorsExact first reduces the colours to
 * distinct red-green-blue values that the bitmap cannot already show through a palette entry.
 * Indexed bitmaps then gain palette entries for the missing colours, widening to 8 or 24 bits when
 * the palette runs out of room. 15- and 16-bit bitmaps widen to 24 bits when a colour would not
 * survive their channels; other formats are left as they are.
 */
#include "platform/ExactColors.h"

#include <algorithm>
#include <vector>

#include "platform/Palette.h"

namespace talvo {
namespace {

// The red, green and blue each colour is drawn in, without repeats.
std::vector<TColor> WantedColors(const TBitmap& bitmap, std::span<const TColor> colors) {
  std::vector<TColor> wanted;
  for (const TColor color : colors) {
    if (color == clNone) continue;
    // A palette-entry colour that names an existing entry already draws exactly. One whose index
    // lies past the palette falls through and counts by its low 24 bits.
    if (IsPaletteIndexColor(color) && (color & 0xFF) < bitmap.Palette().Count()) continue;
    const TColor rgb = color & 0xFFFFFF;
    if (std::find(wanted.begin(), wanted.end(), rgb) == wanted.end()) wanted.push_back(rgb);
  }
  return wanted;
}

bool InPalette(const TPalette& palette, TColor rgb) {
  for (int i = 0; i < palette.Count(); ++i)
    if (palette.ColorAt(i) == rgb) return true;
  return false;
}

// Computes the value a channel takes after keeping its top 5 bits and refilling the low 3 from its
// highest bits. For example, 0xFF gives 248|7 = 255 and survives, while 197 gives 192|6 = 198 and
// does not.
std::uint8_t Through5Bits(std::uint8_t v) { return static_cast<std::uint8_t>(((v >> 3) << 3) | (v >> 5)); }
std::uint8_t Through6Bits(std::uint8_t v) { return static_cast<std::uint8_t>(((v >> 2) << 2) | (v >> 6)); }

// Whether a 15- or 16-bit pixel written in rgb reads back as rgb.
bool SurvivesWordFormat(TColor rgb, TPixelFormat format) {
  const std::uint8_t r = RedOf(rgb), g = GreenOf(rgb), b = BlueOf(rgb);
  const std::uint8_t green = format == TPixelFormat::pf16bit ? Through6Bits(g) : Through5Bits(g);
  return Through5Bits(r) == r && green == g && Through5Bits(b) == b;
}

void MakeIndexedColorsExact(TBitmap& bitmap, const std::vector<TColor>& wanted) {
  std::vector<TColor> missing;
  for (const TColor rgb : wanted)
    if (!InPalette(bitmap.Palette(), rgb)) missing.push_back(rgb);
  if (missing.empty()) return;

  // New entries start past both the palette's end and the highest index any pixel holds, so no
  // existing pixel changes colour. Example: a 4-bit bitmap with 16 entries and highest index 3,
  // plus two missing colours, gives firstFree 16 and needed 18, which exceeds 16, so the bitmap
  // widens to 8-bit.
  const int firstFree = std::max(bitmap.Palette().Count(), bitmap.HighestIndexInUse() + 1);
  const int needed = firstFree + static_cast<int>(missing.size());
  if (needed > (1 << bitmap.BitsPerPixel())) {
    // Past 256 entries no palette can hold them all, and 24 bits can show any colour exactly.
    if (needed > kMaxPaletteEntries) {
      bitmap.SetPixelFormat(TPixelFormat::pf24bit);
      return;
    }
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  }
  std::vector<TPaletteEntry> entries = bitmap.Palette().Entries();
  // Pads with zeroed (black) entries up to firstFree when pixels use indices past the palette's
  // end.
  entries.resize(static_cast<std::size_t>(firstFree), TPaletteEntry{});
  for (const TColor rgb : missing) entries.push_back({RedOf(rgb), GreenOf(rgb), BlueOf(rgb), 0});
  bitmap.SetPalette(TPalette(std::move(entries)));
}

}  // namespace

void MakeColorsExact(TBitmap& bitmap, std::span<const TColor> colors) {
  if (bitmap.Empty()) return;
  const std::vector<TColor> wanted = WantedColors(bitmap, colors);
  if (wanted.empty()) return;
  const TPixelFormat format = bitmap.PixelFormat();
  if (IsIndexed(format)) {
    MakeIndexedColorsExact(bitmap, wanted);
  } else if (format == TPixelFormat::pf15bit || format == TPixelFormat::pf16bit) {
    const bool exact =
        std::all_of(wanted.begin(), wanted.end(), [format](TColor rgb) { return SurvivesWordFormat(rgb, format); });
    if (!exact) bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  }
}

}  // namespace talvo
