#pragma once
// Palettes: the platform's entry layout (red, green, blue, flags) and the
// bitmap colour-table layout (blue, green, red, reserved).
#include <cstdint>
#include <vector>

#include "platform/Color.h"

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

// The default palettes a new indexed bitmap gets: black and white for 1 bit,
// the 16 standard colours for 4 bits, a 256-level grey ramp for 8 bits.
TPalette DefaultPalette(int bits);

}  // namespace talvo
