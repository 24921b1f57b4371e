#pragma once
// libpng as an independent decoder of PNG files in memory, in two views: the
// file's own samples (for comparing with the codec's conversion rules) and
// 8-bit RGBA (for comparing pixels).
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Color.h"

namespace talvo::test {

// What libpng reads from a file, one byte per sample: 16-bit samples keep
// their high byte, packed samples are unpacked, palettes stay indices. CRCs
// are not checked (neither does the codec).
struct LibpngSamples {
  int width = 0;
  int height = 0;
  int colorType = 0;
  int bitDepth = 0;  // the header's depth
  int interlace = 0;
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> paletteAlpha;
  bool hasTransColor = false;
  png_color_16 transColor{};
};

// Throws std::runtime_error with libpng's message when it cannot read the file.
LibpngSamples ReadSamplesWithLibpng(const std::vector<std::uint8_t>& file);

struct DecodedPng {
  int width = 0;
  int height = 0;
  int colorType = -1;
  int bitDepth = 0;
  int interlace = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA, alpha 255 where the file has none
  std::string error;               // libpng's message when decoding failed

  // The colour of a pixel, its alpha ignored.
  TColor At(int x, int y) const;
};

// Decodes with libpng: palettes expanded to RGB, low grey depths scaled to
// 8 bits, grey copied to RGB, alpha added as 255 when absent; no gamma and no
// tRNS handling, so the samples are the file's own.
DecodedPng DecodeWithLibpng(const std::vector<std::uint8_t>& file);

}  // namespace talvo::test
