/*
 * Stateless helpers for the PNG reader and writer: checked row sizes, nearest-colour search over
 * palette entries, and conversion between palettes, quads and grey ramps.
 */
#include "png/SFunc.h"

#include "platform/Exceptions.h"
#include "platform/image/Bitmap.h"
#include "platform/image/ImageSize.h"

namespace talvo {

int ScanlineSize(int Width, int Bits) {
  const auto bytes = AlignedRowBytes(Width, Bits);
  // An empty result or a size above kMaxBitmapBytes both raise, so callers only ever get a row
  // size that fits an int.
  if (!bytes || *bytes > kMaxBitmapBytes) throw EInvalidGraphic(kBitmapTooLarge);
  return static_cast<int>(*bytes);
}

int NearestPaletteIndex(const TPaletteEntry* Entries, TColor Color, int Count) {
  const int red = RedOf(Color), green = GreenOf(Color), blue = BlueOf(Color);
  int best = 0;
  // Starts above any possible distance (at most 3 × 255), so the first entry always becomes best.
  int bestDistance = 16777216;
  for (int i = 0; i < Count; ++i) {
    // Masking with 511 maps a negative difference into the table: red 10 against an entry of 12 or
    // of 8 gives 2 either way.
    const int distance = kAbsDifference[(Entries[i].peRed - red) & 511] +
                         kAbsDifference[(Entries[i].peGreen - green) & 511] +
                         kAbsDifference[(Entries[i].peBlue - blue) & 511];
    if (distance == 0) return i;
    // Strict less-than keeps the earlier index on ties.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

int NearestPaletteColor(const TPalette& Palette, TColor Color) {
  TPaletteEntry entries[kMaxPaletteEntries];
  const auto count = static_cast<int>(GetPaletteEntries(Palette, 0, kMaxPaletteEntries, entries));
  if (count <= 0) return -1;
  return NearestPaletteIndex(entries, Color, count);
}

TPalette CreatePaletteFromQuads(const TRGBQuad* Quads, int Count) { return TPalette::FromQuads(Quads, Count); }

TColor GetPaletteColor(const TPalette& Palette, int Index) {
  TPaletteEntry entry;
  if (Index < 0 || GetPaletteEntries(Palette, static_cast<unsigned>(Index), 1, &entry) == 0) return -1;
  return RGBColor(entry.peRed, entry.peGreen, entry.peBlue);
}

int PaletteToQuads(const TPalette& Palette, TRGBQuad* Quads) {
  TPaletteEntry entries[kMaxPaletteEntries];
  const auto count = static_cast<int>(GetPaletteEntries(Palette, 0, kMaxPaletteEntries, entries));
  for (int i = 0; i < count; ++i) Quads[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return count;
}

int MakeGrayPalette(TRGBQuad* Quads, int Depth) {
  int count = 256;
  int step = 1;
  if (Depth == 1) {
    count = 2;
    step = 255;
  } else if (Depth == 2) {
    count = 4;
    step = 85;
  } else if (Depth == 4) {
    count = 16;
    step = 17;
  }
  for (int k = 0; k < count; ++k) {
    // step spreads the ramp over 0..255, so depth 2 gives 0, 85, 170 and 255.
    const auto v = static_cast<std::uint8_t>(k * step);
    Quads[k] = {v, v, v, 0};
  }
  return count;
}

}  // namespace talvo
