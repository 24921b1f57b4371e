#pragma once
// Row unfiltering with SIMD units: Up on 16 bytes at a time, and Sub, Average
// and Paeth one pixel per step with every sample of the pixel in its own
// 16-bit lane, for pixels of 3, 4, 6 and 8 bytes. Same contract and results as
// UnfilterRowScalar. Built for SSE2 (every x86-64) and SSE4.1 (chosen at run
// time when the processor has it); other processors have no SIMD path.
#include <cstddef>
#include <cstdint>

namespace talvo {

// Reconstructs the row when a SIMD path covers the filter type and pixel size
// and answers true; answers false (row unchanged) otherwise.
bool UnfilterRowSimd(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                     int bpp);

// Reconstructs two consecutive rows at once, first against prior and second
// against first, when both use Average or Paeth on 3-, 4-, 6- or 8-byte pixels:
// the second row's pixel chain runs beside the first's, so the two serial
// dependency chains overlap. Answers false (rows unchanged) otherwise.
bool UnfilterRowPairSimd(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                         const std::uint8_t* prior, std::size_t length, int bpp);

// The instruction sets the two functions above choose between, each callable
// on its own (for tests); a level the processor lacks answers false and does
// nothing.
enum class TSimdLevel { Sse2, Sse41 };
bool SimdLevelAvailable(TSimdLevel level);
bool UnfilterRowAt(TSimdLevel level, std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior,
                   std::size_t length, int bpp);
bool UnfilterRowPairAt(TSimdLevel level, std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType,
                       std::uint8_t* second, const std::uint8_t* prior, std::size_t length, int bpp);

// The SSE4.1 build (png/read/UnfilterSse41.cpp); call only where the processor has SSE4.1.
bool UnfilterRowSse41(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                      int bpp);
bool UnfilterRowPairSse41(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                          const std::uint8_t* prior, std::size_t length, int bpp);

}  // namespace talvo
