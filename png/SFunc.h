#pragma once
// SFunc: small stateless helpers shared by the PNG reader and writer.
// Row sizes, nearest palette entries, palette conversion and grey palettes.
#include <array>
#include <cstdint>

#include "platform/image/Color.h"
#include "platform/image/Palette.h"

namespace talvo {

// |a - b| for two 8-bit channel values, indexed by ((a - b) & 511).
inline constexpr std::array<std::uint8_t, 512> kAbsDifference = [] {
  std::array<std::uint8_t, 512> table{};
  for (int i = 0; i < 512; ++i) table[i] = static_cast<std::uint8_t>(i <= 255 ? i : i == 256 ? 0 : 512 - i);
  return table;
}();

// Bytes per row of a device-independent bitmap (a multiple of 4). Raises
// EInvalidGraphic for a negative argument or a row past the bitmap limit.
int ScanlineSize(int Width, int Bits);

// Index of the entry nearest to Color by city-block distance over red, green
// and blue; an exact match returns at once, ties go to the lower index, and
// Count <= 0 gives 0.
int NearestPaletteIndex(const TPaletteEntry* Entries, TColor Color, int Count);
// NearestPaletteIndex over the palette's entries, or -1 when it has none.
int NearestPaletteColor(const TPalette& Palette, TColor Color);
// A new palette (owned by the caller) of Count entries taken from quads.
TPalette CreatePaletteFromQuads(const TRGBQuad* Quads, int Count);
// The colour of entry Index, or -1 when there is no such entry.
TColor GetPaletteColor(const TPalette& Palette, int Index);
// Writes up to 256 entries as quads (blue, green, red, 0); returns the count.
int PaletteToQuads(const TPalette& Palette, TRGBQuad* Quads);
// Writes the grey ramp of a bit depth (1: 2 entries, 2: 4, 4: 16, other: 256)
// and returns its count.
int MakeGrayPalette(TRGBQuad* Quads, int Depth);

}  // namespace talvo
