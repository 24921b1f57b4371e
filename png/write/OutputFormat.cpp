/*
 * Decides how a bitmap is laid out as PNG (colour type, bit depth, bits per PNG pixel, grey and
 * alpha flags) from the source's effective depth. It also builds the table that maps the source's
 * palette indices to grey levels at the output depth.
 */
#include "png/write/OutputFormat.h"

#include "png/PngFormat.h"

namespace talvo {

TPngOutputFormat DecideOutputFormat(int effectiveBits, bool grayscale, bool usableMask, bool hasPalette) {
  TPngOutputFormat f;
  const bool indexed = effectiveBits == 1 || effectiveBits == 4 || effectiveBits == 8;
  // Indexed colour keeps its depth. It becomes a palette image when entries exist, otherwise grey
  // with the indices as levels; no alpha is possible here.
  if (indexed && !grayscale) {
    if (hasPalette) {
      f.ColorType = png::kColorTypePalette;
    } else {
      f.ColorType = png::kColorTypeGray;
      f.GrayOutput = true;
    }
    f.BitDepth = static_cast<std::uint8_t>(effectiveBits);
    f.PngBitsPerPixel = effectiveBits;
    f.EffectiveBits = effectiveBits;
    return f;
  }
  if (grayscale && (effectiveBits == 1 || effectiveBits == 4)) {
    f.ColorType = png::kColorTypeGray;
    f.BitDepth = static_cast<std::uint8_t>(effectiveBits);
    f.PngBitsPerPixel = effectiveBits;
    f.GrayOutput = true;
    f.EffectiveBits = effectiveBits;
    return f;
  }
  // All remaining cases use 8 bits per sample. For example, a 32-bit colour source with a usable
  // mask becomes RGB plus alpha at 32 bits per pixel, and a grey 24-bit source without a mask
  // becomes 8-bit grey.
  f.BitDepth = 8;
  f.AlphaOutput = usableMask;
  if (grayscale) {
    f.GrayOutput = true;
    f.EffectiveBits = 8;
    f.ColorType = usableMask ? png::kColorTypeGrayAlpha : png::kColorTypeGray;
    f.PngBitsPerPixel = usableMask ? 16 : 8;
  } else {
    f.EffectiveBits = effectiveBits;
    f.ColorType = usableMask ? png::kColorTypeRGBAlpha : png::kColorTypeRGB;
    f.PngBitsPerPixel = usableMask ? 32 : 24;
  }
  return f;
}

std::array<std::uint8_t, 256> BuildGrayMap(const TPalette& palette, int sourceBits) {
  std::array<std::uint8_t, 256> map{};
  const int count = std::min(palette.Count(), 256);
  if (count == 0) {
    for (int i = 0; i < (1 << sourceBits) && i < 256; ++i)
      map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return map;
  }
  auto level = [&](int i) -> int {
    if (i >= count) return 0;  // a missing entry counts as black
    const TPaletteEntry& e = palette[i];
    // The weights sum to 256, so white gives 65280: shifted by 8 that is 255, and shifted by 12 it
    // is 15, the top of the 4-bit range.
    return 77 * e.peRed + 150 * e.peGreen + 29 * e.peBlue;
  };
  if (sourceBits == 1) {
    map[0] = (level(0) >> 8) > (level(1) >> 8) ? 255 : 0;
  } else if (sourceBits == 4) {
    for (int i = 0; i < count; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(level(i) >> 12);
  } else {
    for (int i = 0; i < count; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(level(i) >> 8);
  }
  return map;
}

}  // namespace talvo
