#pragma once
// How the encoder lays a bitmap out in a PNG file: colour type, bit depth,
// bits per PNG pixel, grey and alpha output; and the grey levels of colours
// and palette entries for grey output.
#include <array>
#include <cstdint>

#include "platform/image/Palette.h"

namespace talvo {

struct TPngOutputFormat {
  std::uint8_t ColorType = 0;
  std::uint8_t BitDepth = 0;
  int PngBitsPerPixel = 0;
  bool GrayOutput = false;
  bool AlphaOutput = false;
  // E after the decision: 8 for grey output of 8-, 24- and 32-bit sources.
  int EffectiveBits = 0;

  friend bool operator==(const TPngOutputFormat&, const TPngOutputFormat&) = default;
};

// effectiveBits: 1, 4, 8, 24 or 32 (15- and 16-bit sources count as 24).
// usableMask: an accepted 8-bit mask of the image's size. hasPalette: the
// bitmap's palette has entries; an indexed bitmap without any is written as
// grey of its own depth, its indices taken as grey levels, since a palette
// image without PLTE is no valid file.
TPngOutputFormat DecideOutputFormat(int effectiveBits, bool grayscale, bool usableMask, bool hasPalette);

// (77 R + 150 G + 29 B) >> 8.
constexpr std::uint8_t GrayLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
}

// Grey map of a 1-, 4- or 8-bit source (index -> grey value at the output
// depth). Without palette entries it is the identity; for 1 bit only entry 0
// is set, to 255 when palette entry 0 is lighter than entry 1 (the row bits
// are then inverted); entries no rule sets are 0.
std::array<std::uint8_t, 256> BuildGrayMap(const TPalette& palette, int sourceBits);

}  // namespace talvo
