#pragma once
// Turns the pixels of one bitmap row (or the pixels one Adam7 pass picks
// from it) into the bytes of a PNG row, before filtering.
#include <array>
#include <cstdint>

namespace talvo {

struct TRowConversion {
  int SourceBits = 24;  // S: 1, 4, 8, 15, 16, 24 or 32
  bool GrayOutput = false;
  bool AlphaOutput = false;                                // a mask row is given and its complement appended as alpha
  const std::array<std::uint8_t, 256>* GrayMap = nullptr;  // grey output of S <= 8
  int First = 0;                                           // first source pixel
  int Step = 1;                                            // pixels between picked source pixels
  int Count = 0;                                           // pixels in the PNG row
};

// Bytes of the PNG row that ConvertRow fills: (Count * bits + 7) / 8.
int ConvertedRowBytes(const TRowConversion& conversion, int pngBitsPerPixel);

// source: the bitmap row (pixel layout of S); mask: the 8-bit mask row or
// null when there is no alpha output; out: the PNG row without its filter
// byte, distinct from source and mask. 1- and 4-bit rows taken whole are
// copied byte for byte, so padding bits of the last byte come from the bitmap.
void ConvertRow(const TRowConversion& conversion, const std::uint8_t* source, const std::uint8_t* mask,
                std::uint8_t* out);

}  // namespace talvo
