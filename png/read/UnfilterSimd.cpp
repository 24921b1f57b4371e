/*
 * Sends PNG row unfiltering to SIMD kernels on x86-64 and answers false everywhere else, leaving
 * rows untouched. The SSE2 level instantiates the shared kernel templates with Sse2Ops, and the
 * SSE4.1 level calls the separately built entry points. The processor query runs once and is
 * cached. The Simd entry points pick SSE4.1 when present and SSE2 otherwise, while the At entry
 * points take a forced level and refuse one the processor lacks.
 */
#include "png/read/UnfilterSimd.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include "png/read/UnfilterKernels.h"
#endif

namespace talvo {

#if defined(__x86_64__)
namespace {

struct Sse2Ops {
  // SSE2 has no 16-bit absolute value, so each lane takes the larger of x and 0 - x; for x = -7
  // that is max(-7, 7) = 7.
  static __m128i Abs(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }
  // A bitwise select: every bit comes from ifSet where mask has a 1 and from ifClear where it has
  // a 0. With masks whose lanes are all ones or all zeros, this picks whole lanes as the SSE4.1
  // blend does.
  static __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
  }
};

bool HasSse41() {
  // A function-local static, so the CPU query runs only on the first call and its initialisation
  // is thread-safe.
  static const bool has = __builtin_cpu_supports("sse4.1");
  return has;
}

}  // namespace

// SSE2 is part of every x86-64 processor, so only the SSE4.1 level needs the query.
bool SimdLevelAvailable(TSimdLevel level) { return level == TSimdLevel::Sse2 || HasSse41(); }

bool UnfilterRowAt(TSimdLevel level, std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior,
                   std::size_t length, int bpp) {
  // An unavailable level answers false before any kernel runs, so the row is not touched.
  if (!SimdLevelAvailable(level)) return false;
  return level == TSimdLevel::Sse41 ? UnfilterRowSse41(filterType, data, prior, length, bpp)
                                    : UnfilterRowWith<Sse2Ops>(filterType, data, prior, length, bpp);
}

bool UnfilterRowPairAt(TSimdLevel level, std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType,
                       std::uint8_t* second, const std::uint8_t* prior, std::size_t length, int bpp) {
  if (!SimdLevelAvailable(level)) return false;
  return level == TSimdLevel::Sse41
             ? UnfilterRowPairSse41(firstType, first, secondType, second, prior, length, bpp)
             : UnfilterRowPairWith<Sse2Ops>(firstType, first, secondType, second, prior, length, bpp);
}

bool UnfilterRowSimd(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                     int bpp) {
  return UnfilterRowAt(HasSse41() ? TSimdLevel::Sse41 : TSimdLevel::Sse2, filterType, data, prior, length, bpp);
}

bool UnfilterRowPairSimd(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                         const std::uint8_t* prior, std::size_t length, int bpp) {
  return UnfilterRowPairAt(HasSse41() ? TSimdLevel::Sse41 : TSimdLevel::Sse2, firstType, first, secondType, second,
                           prior, length, bpp);
}

#else

// Without x86-64 every entry point answers false and changes no row.
bool SimdLevelAvailable(TSimdLevel) { return false; }
bool UnfilterRowAt(TSimdLevel, std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, int) { return false; }
bool UnfilterRowPairAt(TSimdLevel, std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t*, const std::uint8_t*,
                       std::size_t, int) {
  return false;
}
bool UnfilterRowSimd(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, int) { return false; }
bool UnfilterRowPairSimd(std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t,
                         int) {
  return false;
}

#endif

}  // namespace talvo
