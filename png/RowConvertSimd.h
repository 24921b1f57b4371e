#pragma once
// SIMD forms of the busiest row converters (8-bit RGB and RGBA to BGR24 and
// alpha), chosen at run time where the processor has SSSE3. Each converts a
// leading part of the row and answers how many pixels it did (0 without
// SSSE3 or off x86-64); the caller converts the rest.
#include <cstdint>

namespace talvo {

// Swaps the first and third byte of each 3-byte pixel: RGB to BGR, and as
// the swap is its own inverse, BGR to RGB for the encoder as well.
int ConvertRGB8Simd(const std::uint8_t* src, int pixels, std::uint8_t* out);
int ConvertRGBA8Simd(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);

}  // namespace talvo
