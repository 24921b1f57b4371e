/*
 * Keeps a palette as a vector of platform entries and converts it to and from the bitmap
 * colour-table order, which swaps red and blue and zeroes flags and reserved bytes. It also copies
 * ranges out and builds the default palettes; FromQuads and DefaultPalette both pass through the
 * constructor's size check.
 */
#include "platform/image/Palette.h"

#include <algorithm>

#include "platform/Exceptions.h"

namespace talvo {

TPalette::TPalette(std::vector<TPaletteEntry> entries) : entries_(std::move(entries)) {
  // An empty vector is allowed and stands for no palette; only a count above kMaxPaletteEntries is
  // refused.
  if (entries_.size() > kMaxPaletteEntries) throw EInvalidGraphic("Palette has more than 256 entries");
}

TColor TPalette::ColorAt(int index) const {
  // at() throws std::out_of_range for a negative index (cast to a huge size) or one past the end,
  // where operator[] does not check.
  const auto& e = entries_.at(static_cast<std::size_t>(index));
  return RGBColor(e.peRed, e.peGreen, e.peBlue);
}

TPalette TPalette::FromQuads(const TRGBQuad* quads, int count) {
  std::vector<TPaletteEntry> entries;
  // A negative count reserves nothing and the loop never runs, giving an empty palette; more than
  // 256 quads raise in the constructor.
  entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) entries.push_back({quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0});
  return TPalette(std::move(entries));
}

std::vector<TRGBQuad> TPalette::ToQuads() const {
  std::vector<TRGBQuad> quads;
  quads.reserve(entries_.size());
  for (const auto& e : entries_) quads.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  return quads;
}

unsigned GetPaletteEntries(const TPalette& palette, unsigned start, unsigned count, TPaletteEntry* out) {
  const auto total = static_cast<unsigned>(palette.Count());
  if (start >= total) return 0;
  // Clamps to the entries that remain: with 16 entries, start 10 and count 10, six are copied, so
  // out must hold n entries.
  const unsigned n = std::min(count, total - start);
  std::copy_n(palette.Entries().begin() + start, n, out);
  return n;
}

TPalette DefaultPalette(int bits) {
  std::vector<TPaletteEntry> entries;
  if (bits == 1) {
    entries = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (bits == 4) {
    static constexpr std::uint8_t kStandard16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                                        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& c : kStandard16) entries.push_back({c[0], c[1], c[2], 0});
  } else if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      entries.push_back({v, v, v, 0});
    }
  }
  // Any other depth, 24 bits for example, leaves entries empty and yields the no-palette value.
  return TPalette(std::move(entries));
}

}  // namespace talvo
