/*
 * Reconstructs PNG-filtered rows in place with SSE2 on x86-64. Each entry answers true when it has
 * done the row and false when the caller must do it. Up adds the row above 16 bytes at a time.
 * Sub, Average and Paeth go a pixel at a time: each 3-, 4-, 6- or 8-byte pixel is widened into
 * 16-bit lanes so sums and predictor differences cannot wrap, then masked back to bytes. The pair
 * entry unfilters two consecutive rows in one walk, feeding each rebuilt pixel of the first row
 * straight in as the pixel above for the second. Off x86-64 both entries answer false.
 */
#include "png/PngUnfilterSimd.h"

#include "png/PngFormat.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstring>
#include <type_traits>
#endif

namespace talvo {

#if defined(__x86_64__)
namespace {

// Fixed-size memory access; pieces of 2, 4 and 8 bytes keep each access one
// move (a 3-byte copy through a wider variable would stall on forwarding).
template <typename T>
T LoadBits(const std::uint8_t* p) {
  // A memcpy of exactly sizeof(T) bytes gives an unaligned load with no aliasing issue.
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
  // Interleaving with zero bytes widens each byte into its own 16-bit lane, so bytes 0x12 and 0xFF
  // become lanes 0x0012 and 0x00FF.
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_setzero_si128());
}

// Stores the low byte of the first Bpp lanes.
template <int Bpp>
[[gnu::always_inline]] inline void StorePixel(std::uint8_t* p, __m128i lanes) {
  // Packing with unsigned saturation turns lanes back into bytes. Callers pass lanes already cut
  // to 0..255 by LowBytes, so the saturation never changes a value.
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

// Keeps each lane mod 256, the wrap a byte addition would give: 200 + 100 = 300 becomes 44.
[[gnu::always_inline]] inline __m128i LowBytes(__m128i lanes) { return _mm_and_si128(lanes, _mm_set1_epi16(0xFF)); }

// Absolute value as the larger of x and -x. Lane values here stay far inside the 16-bit range.
[[gnu::always_inline]] inline __m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// Bitwise blend: lanes where mask is all ones take ifSet, the rest take ifClear.
[[gnu::always_inline]] inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The Paeth predictor on 16-bit lanes, ties resolved a, then b, then c.
[[gnu::always_inline]] inline __m128i Paeth(__m128i a, __m128i b, __m128i c) {
  // With p = a + b - c, p - a reduces to b - c, p - b to a - c, and p - c is their sum. For a =
  // 10, b = 20, c = 12 this gives pa 8, pb 2 and pc 6, so b is chosen.
  const __m128i p = _mm_sub_epi16(b, c);  // p - a
  const __m128i q = _mm_sub_epi16(a, c);  // p - b
  const __m128i pa = Abs16(p);
  const __m128i pb = Abs16(q);
  const __m128i pc = Abs16(_mm_add_epi16(p, q));
  const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
  // Testing pa first, then pb, gives the tie order. Lanes beyond the pixel are all zero and pick
  // a, which is zero as well.
  return Select(_mm_cmpeq_epi16(pa, smallest), a, Select(_mm_cmpeq_epi16(pb, smallest), b, c));
}

// Kind: 1 Sub, 3 Average, 4 Paeth (the filter type's value).
template <int Kind, int Bpp>
void UnfilterPixels(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  // a is the last reconstructed pixel and c is the prior row's pixel above it. Both start at zero
  // because the first pixel has no left neighbour.
  __m128i a = _mm_setzero_si128();
  __m128i c = _mm_setzero_si128();
  std::size_t i = 0;
  // Only whole pixels are processed; UnfilterRowSimd turns away rows that are not a multiple of
  // Bpp.
  for (; i + Bpp <= length; i += Bpp) {
    const __m128i raw = LoadPixel<Bpp>(data + i);
    __m128i x;
    if constexpr (Kind == png::kFilterSub) {
      x = _mm_add_epi16(raw, a);
    } else {
      const __m128i b = LoadPixel<Bpp>(prior + i);
      // Average is summed in 16 bits before halving, so a = 200 and b = 100 give 150 rather than a
      // wrapped byte sum.
      if constexpr (Kind == png::kFilterAverage)
        x = _mm_add_epi16(raw, _mm_srli_epi16(_mm_add_epi16(a, b), 1));
      else
        x = _mm_add_epi16(raw, Paeth(a, b, c));
      // The current above pixel becomes the next step's upper-left; Sub never reads c.
      c = b;
    }
    // The masked result also serves as the left neighbour of the next pixel.
    a = LowBytes(x);
    StorePixel<Bpp>(data + i, a);
  }
}

template <int Kind>
[[gnu::always_inline]] inline __m128i Predict(__m128i a, __m128i b, __m128i c) {
  if constexpr (Kind == png::kFilterAverage)
    return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
  else
    return Paeth(a, b, c);
}

// Walks column by column over two rows. The first row's above pixel comes from prior, and the
// second row's comes from the first row as just rebuilt, so both rows finish in one pass.
template <int FirstKind, int SecondKind, int Bpp>
void UnfilterPairPixels(std::uint8_t* first, std::uint8_t* second, const std::uint8_t* prior, std::size_t length) {
  __m128i a1 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
  __m128i a2 = _mm_setzero_si128(), c2 = _mm_setzero_si128();
  for (std::size_t i = 0; i + Bpp <= length; i += Bpp) {
    const __m128i b1 = LoadPixel<Bpp>(prior + i);
    const __m128i x1 = LowBytes(_mm_add_epi16(LoadPixel<Bpp>(first + i), Predict<FirstKind>(a1, b1, c1)));
    StorePixel<Bpp>(first + i, x1);
    c1 = b1;
    a1 = x1;
    // The second row's pixel above is the one just reconstructed.
    const __m128i x2 = LowBytes(_mm_add_epi16(LoadPixel<Bpp>(second + i), Predict<SecondKind>(a2, x1, c2)));
    StorePixel<Bpp>(second + i, x2);
    // The first row's pixel at this column becomes the second row's upper-left for the next
    // column.
    c2 = x1;
    a2 = x2;
  }
}

// Byte-wise addition wraps mod 256 on its own, so no widening is needed. Bytes past the last
// 16-byte block are done one at a time.
void UnfilterUp(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), sum);
  }
  for (; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
}

// Calls body with the pixel size as a std::integral_constant for the sizes
// the SIMD loops cover; answers false for any other.
template <typename Body>
bool WithSimdPixelSize(int bpp, Body&& body) {
  switch (bpp) {
    case 3:
      // The comma operator runs body and then yields true.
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

template <int Kind>
bool UnfilterBySize(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  // decltype(size)::value turns the run-time size into the template argument.
  return WithSimdPixelSize(bpp, [&](auto size) { UnfilterPixels<Kind, decltype(size)::value>(data, prior, length); });
}

template <int FirstKind, int SecondKind>
bool UnfilterPairBySize(std::uint8_t* first, std::uint8_t* second, const std::uint8_t* prior, std::size_t length,
                        int bpp) {
  return WithSimdPixelSize(bpp, [&](auto size) {
    UnfilterPairPixels<FirstKind, SecondKind, decltype(size)::value>(first, second, prior, length);
  });
}

}  // namespace

bool UnfilterRowSimd(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                     int bpp) {
  // Rows of these pixel sizes are whole pixels; anything else takes the scalar path.
  if (bpp > 1 && length % static_cast<std::size_t>(bpp) != 0) return false;
  // Up works on bytes and accepts any pixel size. Sub and Paeth answer false unless bpp is 3, 4, 6
  // or 8, and so does Average, which also declines 3.
  switch (filterType) {
    case png::kFilterUp:
      UnfilterUp(data, prior, length);
      return true;
    case png::kFilterSub:
      return UnfilterBySize<png::kFilterSub>(data, prior, length, bpp);
    case png::kFilterAverage:
      // For 3-byte pixels the scalar loop is as fast.
      return bpp != 3 && UnfilterBySize<png::kFilterAverage>(data, prior, length, bpp);
    case png::kFilterPaeth:
      return UnfilterBySize<png::kFilterPaeth>(data, prior, length, bpp);
    default:
      return false;
  }
}

bool UnfilterRowPairSimd(std::uint8_t firstType, std::uint8_t* first, std::uint8_t secondType, std::uint8_t* second,
                         const std::uint8_t* prior, std::size_t length, int bpp) {
  // Only pixels of 3 bytes or more in whole-pixel rows are taken, and any pair of types other than
  // Average and Paeth answers false.
  if (bpp < 3 || length % static_cast<std::size_t>(bpp) != 0) return false;
  constexpr std::uint8_t kAverage = png::kFilterAverage;
  constexpr std::uint8_t kPaeth = png::kFilterPaeth;
  if (firstType == kPaeth && secondType == kPaeth)
    return UnfilterPairBySize<kPaeth, kPaeth>(first, second, prior, length, bpp);
  if (firstType == kPaeth && secondType == kAverage)
    return UnfilterPairBySize<kPaeth, kAverage>(first, second, prior, length, bpp);
  if (firstType == kAverage && secondType == kPaeth)
    return UnfilterPairBySize<kAverage, kPaeth>(first, second, prior, length, bpp);
  if (firstType == kAverage && secondType == kAverage)
    return UnfilterPairBySize<kAverage, kAverage>(first, second, prior, length, bpp);
  return false;
}

#else

// Without the SSE2 loops both entries always decline.
bool UnfilterRowPairSimd(std::uint8_t, std::uint8_t*, std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t,
                         int) {
  return false;
}

bool UnfilterRowSimd(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::size_t, int) { return false; }

#endif

}  // namespace talvo
