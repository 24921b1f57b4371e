#pragma once
// The SIMD unfilter loops, shared by the SSE2 build (png/read/UnfilterSimd.cpp)
// and the SSE4.1 build (png/read/UnfilterSse41.cpp) through an Ops type that
// supplies the absolute value and the lane select. Everything here has internal
// linkage on purpose: each of the two files gets its own copies, compiled for
// its own instruction set, which the linker can never swap for the other's.
// x86-64 only; include after <emmintrin.h> or a wider intrinsics header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "png/PngFormat.h"

namespace talvo {
namespace {

// Fixed-size memory access; pieces of 2, 4 and 8 bytes keep each access one
// move (a 3-byte copy through a wider variable would stall on forwarding).
template <typename T>
T LoadBits(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void StoreBits(std::uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

// Loads one pixel of Bpp bytes (3, 4, 6 or 8) into 16-bit lanes; the lanes
// past the pixel are zero. Reads nothing past the pixel.
template <int Bpp>
[[gnu::always_inline]] inline __m128i LoadPixel(const std::uint8_t* p) {
  std::uint64_t bits;
  if constexpr (Bpp == 3)
    bits = LoadBits<std::uint16_t>(p) | (std::uint64_t{p[2]} << 16);
  else if constexpr (Bpp == 4)
    bits = LoadBits<std::uint32_t>(p);
  else if constexpr (Bpp == 6)
    bits = LoadBits<std::uint32_t>(p) | (std::uint64_t{LoadBits<std::uint16_t>(p + 4)} << 32);
  else
    bits = LoadBits<std::uint64_t>(p);
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_setzero_si128());
}

// Stores the low byte of the first Bpp lanes.
template <int Bpp>
[[gnu::always_inline]] inline void StorePixel(std::uint8_t* p, __m128i lanes) {
  const auto bits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
  if constexpr (Bpp == 3) {
    StoreBits(p, static_cast<std::uint16_t>(bits));
    p[2] = static_cast<std::uint8_t>(bits >> 16);
  } else if constexpr (Bpp == 4) {
    StoreBits(p, static_cast<std::uint32_t>(bits));
  } else if constexpr (Bpp == 6) {
    StoreBits(p, static_cast<std::uint32_t>(bits));
    StoreBits(p + 4, static_cast<std::uint16_t>(bits >> 32));
  } else {
    StoreBits(p, bits);
  }
}

[[gnu::always_inline]] inline __m128i LowBytes(__m128i lanes) { return _mm_and_si128(lanes, _mm_set1_epi16(0xFF)); }

// The Paeth predictor on 16-bit lanes, ties resolved a, then b, then c.
template <typename Ops>
[[gnu::always_inline]] inline __m128i Paeth(__m128i a, __m128i b, __m128i c) {
  const __m128i p = _mm_sub_epi16(b, c);  // p - a
  const __m128i q = _mm_sub_epi16(a, c);  // p - b
  const __m128i pa = Ops::Abs(p);
  const __m128i pb = Ops::Abs(q);
  const __m128i pc = Ops::Abs(_mm_add_epi16(p, q));
  const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
  return Ops::Select(_mm_cmpeq_epi16(pa, smallest), a, Ops::Select(_mm_cmpeq_epi16(pb, smallest), b, c));
}

// Kind is the filter type: Sub, Average or Paeth.
template <typename Ops, int Kind>
[[gnu::always_inline]] inline __m128i Predict(__m128i a, __m128i b, __m128i c) {
  if constexpr (Kind == png::kFilterSub)
    return a;
  else if constexpr (Kind == png::kFilterAverage)
    return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
  else
    return Paeth<Ops>(a, b, c);
}

template <typename Ops, int Kind, int Bpp>
void UnfilterPixels(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  __m128i a = _mm_setzero_si128();
  __m128i c = _mm_setzero_si128();
  for (std::size_t i = 0; i + Bpp <= length; i += Bpp) {
    const __m128i b = Kind == png::kFilterSub ? c : LoadPixel<Bpp>(prior + i);
    a = LowBytes(_mm_add_epi16(LoadPixel<Bpp>(data + i), Predict<Ops, Kind>(a, b, c)));
    StorePixel<Bpp>(data + i, a);
    c = b;
  }
}

template <typename Ops, int FirstKind, int SecondKind, int Bpp>
void UnfilterPairPixels(std::uint8_t* first, std::uint8_t* second, const std::uint8_t* prior, std::size_t length) {
  __m128i a1 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
  __m128i a2 = _mm_setzero_si128(), c2 = _mm_setzero_si128();
  for (std::size_t i = 0; i + Bpp <= length; i += Bpp) {
    const __m128i b1 = LoadPixel<Bpp>(prior + i);
    const __m128i x1 = LowBytes(_mm_add_epi16(LoadPixel<Bpp>(first + i), Predict<Ops, FirstKind>(a1, b1, c1)));
    StorePixel<Bpp>(first + i, x1);
    c1 = b1;
    a1 = x1;
    // The second row's pixel above is the one just reconstructed.
    const __m128i x2 = LowBytes(_mm_add_epi16(LoadPixel<Bpp>(second + i), Predict<Ops, SecondKind>(a2, x1, c2)));
    StorePixel<Bpp>(second + i, x2);
    c2 = x1;
    a2 = x2;
  }
}

// Calls body with the pixel size as a std::integral_constant for the sizes
// the SIMD loops cover; answers false for any other.
template <typename Body>
bool WithSimdPixelSize(int bpp, Body&& body) {
  switch (bpp) {
    case 3:
      return body(std::integral_constant<int, 3>{}), true;
    case 4:
      return body(std::integral_constant<int, 4>{}), true;
    case 6:
      return body(std::integral_constant<int, 6>{}), true;
    case 8:
      return body(std::integral_constant<int, 8>{}), true;
    default:
      return false;
  }
}

void UnfilterUpBytes(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), sum);
  }
  for (; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
}

template <typename Ops, int Kind>
bool UnfilterBySize(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  return WithSimdPixelSize(bpp,
                           [&](auto size) { UnfilterPixels<Ops, Kind, decltype(size)::value>(data, prior, length); });
}

template <typename Ops, int FirstKind, int SecondKind>
bool UnfilterPairBySize(std::uint8_t* first, std::uint8_t* second, const std::uint8_t* prior, std::size_t length,
                        int bpp) {
  return WithSimdPixelSize(bpp, [&](auto size) {
    UnfilterPairPixels<Ops, FirstKind, SecondKind, decltype(size)::value>(first, second, prior, length);
  });
}

// The entry points of one instruction set: the contracts of UnfilterRowSimd
// and UnfilterRowPairSimd.
template <typename Ops>
bool UnfilterRowWith(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                     int bpp) {
  // Rows of these pixel sizes are whole pixels; anything else takes the scalar path.
  if (bpp > 1 && length % static_cast<std::size_t>(bpp) != 0) return false;
  switch (filterType) {
    case png::kFilterUp:
      UnfilterUpBytes(data, prior, length);
      return true;
    case png::kFilterSub:
      return UnfilterBySize<Ops, png::kFilterSub>(data, prior, length, bpp);
    case png::kFilterAverage:
      // For 3-byte pixels the scalar loop is as fast.
      return bpp != 3 && UnfilterBySize<Ops, png::kFilterAverage>(data, prior, length, bpp);
    case png::kFilterPaeth:
      return UnfilterBySize<Ops, png::kFilterPaeth>(data, prior, length, bpp);
    default:
      return false;
  }
}

template <typename Ops>
bool UnfilterRowPairWith(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                         const std::uint8_t* prior, std::size_t length, int bpp) {
  if (bpp < 3 || length % static_cast<std::size_t>(bpp) != 0) return false;
  constexpr std::uint8_t kAverage = png::kFilterAverage;
  constexpr std::uint8_t kPaeth = png::kFilterPaeth;
  if (firstType == kPaeth && secondType == kPaeth)
    return UnfilterPairBySize<Ops, kPaeth, kPaeth>(first, second, prior, length, bpp);
  if (firstType == kPaeth && secondType == kAverage)
    return UnfilterPairBySize<Ops, kPaeth, kAverage>(first, second, prior, length, bpp);
  if (firstType == kAverage && secondType == kPaeth)
    return UnfilterPairBySize<Ops, kAverage, kPaeth>(first, second, prior, length, bpp);
  if (firstType == kAverage && secondType == kAverage)
    return UnfilterPairBySize<Ops, kAverage, kAverage>(first, second, prior, length, bpp);
  return false;
}

}  // namespace
}  // namespace talvo
