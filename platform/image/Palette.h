#pragma once
// Palettes: the platform's entry layout (red, green, blue, flags) and the
// bitmap colour-table layout (blue, green, red, reserved).
#include <cstdint>
#include <vector>

#include "platform/image/Color.h"

namespace talvo {

struct TPaletteEntry {
  std::uint8_t peRed = 0;
  std::uint8_t peGreen = 0;
  std::uint8_t peBlue = 0;
  std::uint8_t peFlags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

struct TRGBQuad {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
static_assert(sizeof(TPaletteEntry) == 4 && sizeof(TRGBQuad) == 4);

inline constexpr int kMaxPaletteEntries = 256;

// A logical palette of at most 256 entries; a value type (copying copies the
// entries). An empty palette stands for "no palette".
class TPalette {
 public:
  TPalette() = default;
  explicit TPalette(std::vector<TPaletteEntry> entries);

  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  const std::vector<TPaletteEntry>& Entries() const { return entries_; }
  const TPaletteEntry& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }
  TColor ColorAt(int index) const;

  static TPalette FromQuads(const TRGBQuad* quads, int count);
  std::vector<TRGBQuad> ToQuads() const;

  friend bool operator==(const TPalette&, const TPalette&) = default;

 private:
  std::vector<TPaletteEntry> entries_;
};

// Copies up to count entries from start into out; returns how many were
// copied (0 when start lies past the end).
unsigned GetPaletteEntries(const TPalette& palette, unsigned start, unsigned count, TPaletteEntry* out);

// Index of the entry nearest to color (0x00BBGGRR) by city-block distance
// over red, green and blue; the lowest index wins ties; 0 for an empty palette.
inline int NearestPaletteEntry(const TPalette& palette, TColor color) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < palette.Count() && bestDistance > 0; ++i) {
    const TPaletteEntry& e = palette[i];
    const int dr = e.peRed - RedOf(color), dg = e.peGreen - GreenOf(color), db = e.peBlue - BlueOf(color);
    const int distance = (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return best;
}

// The default palettes a new indexed bitmap gets: black and white for 1 bit,
// the 16 standard colours for 4 bits, a 256-level grey ramp for 8 bits.
TPalette DefaultPalette(int bits);

}  // namespace talvo
