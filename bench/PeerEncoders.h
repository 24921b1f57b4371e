#pragma once
// Encoding the same pixels with each peer library at zlib level 6, and the
// floor: bare zlib deflate of the rows as filter None sends them (a zero byte
// before each row). Each returns the bytes written and raises on failure.
#include <cstdint>
#include <vector>

namespace talvo::bench {

// Pixels in PNG layout (unpadded rows), with the palette and its alpha when
// the colour type is 3.
struct RawImage {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colorType = 0;
  std::size_t rowBytes = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> paletteRGB;
  std::vector<std::uint8_t> paletteAlpha;
  // The rows as a filter-None encoder hands them to zlib: a zero byte first.
  std::vector<std::uint8_t> noneRows;
};

// Decodes png (non-interlaced or not) to its own layout with libpng.
RawImage DecodeRaw(const std::vector<std::uint8_t>& png);

enum class PeerFilters { None, Adaptive };
std::size_t EncodeWithLibpng(const RawImage& image, PeerFilters filters);
// stb_image_write and lodepng take 8-bit samples without a palette; for
// other images these answer 0 and do nothing.
std::size_t EncodeWithStb(const RawImage& image);
std::size_t EncodeWithLodepng(const RawImage& image);
std::size_t DeflateRows(const RawImage& image);

bool StbCanEncode(const RawImage& image);

}  // namespace talvo::bench
