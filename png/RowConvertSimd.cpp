#include "png/RowConvertSimd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace talvo {

#if defined(__x86_64__)
namespace {

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Four pixels per step: 16 bytes are loaded and stored, so a step runs only
// while 16 bytes remain on both sides; the caller finishes the last pixels.
[[gnu::target("ssse3")]] int RGB8ToBGR(const std::uint8_t* src, int pixels, std::uint8_t* out) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  int x = 0;
  for (; x + 6 <= pixels; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(in, swap));
  }
  return x;
}

[[gnu::target("ssse3")]] int RGBA8ToBGR(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  const __m128i colour = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m128i alphas = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i ones = _mm_set1_epi8(-1);
  int x = 0;
  // 12 of the 16 bytes stored are colour; the store runs while 16 fit.
  for (; x + 6 <= pixels; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(in, colour));
    const int transparency = _mm_cvtsi128_si32(_mm_xor_si128(_mm_shuffle_epi8(in, alphas), ones));
    __builtin_memcpy(alpha + x, &transparency, 4);
  }
  return x;
}

}  // namespace

int ConvertRGB8Simd(const std::uint8_t* src, int pixels, std::uint8_t* out) {
  return HasSsse3() ? RGB8ToBGR(src, pixels, out) : 0;
}

int ConvertRGBA8Simd(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return HasSsse3() ? RGBA8ToBGR(src, pixels, out, alpha) : 0;
}

#else

int ConvertRGB8Simd(const std::uint8_t*, int, std::uint8_t*) { return 0; }
int ConvertRGBA8Simd(const std::uint8_t*, int, std::uint8_t*, std::uint8_t*) { return 0; }

#endif

}  // namespace talvo
