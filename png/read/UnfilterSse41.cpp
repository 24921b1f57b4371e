// The unfilter loops built for SSE4.1: one-instruction absolute values and
// lane selects shorten the Paeth predictor's dependency chain. Only called
// after the processor was found to have SSE4.1 (png/read/UnfilterSimd.cpp).
#include "png/read/UnfilterSimd.h"

#if defined(__x86_64__)
// Every header first, so that only the loops below are built for SSE4.1: an
// inline function of a header built here could otherwise be the copy the
// linker keeps for the whole program.
#include <smmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "png/PngFormat.h"

// clang takes no target pragma here; its builds compile this whole file with
// -msse4.1 instead (fuzz/CMakeLists.txt).
#if !defined(__clang__)
#pragma GCC target("sse4.1")
#endif
#include "png/read/UnfilterKernels.h"

namespace talvo {
namespace {

struct Sse41Ops {
  static __m128i Abs(__m128i x) { return _mm_abs_epi16(x); }
  static __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) { return _mm_blendv_epi8(ifClear, ifSet, mask); }
};

}  // namespace

bool UnfilterRowSse41(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                      int bpp) {
  return UnfilterRowWith<Sse41Ops>(filterType, data, prior, length, bpp);
}

bool UnfilterRowPairSse41(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                          const std::uint8_t* prior, std::size_t length, int bpp) {
  return UnfilterRowPairWith<Sse41Ops>(firstType, first, secondType, second, prior, length, bpp);
}

}  // namespace talvo

#else

namespace talvo {

bool UnfilterRowSse41(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, int) { return false; }
bool UnfilterRowPairSse41(std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t,
                          int) {
  return false;
}

}  // namespace talvo

#endif
