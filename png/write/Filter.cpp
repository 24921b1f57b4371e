/*
 * Encodes PNG rows with the five standard filters and chooses among them. FilterRow either applies
 * one fixed filter into the row block's Best piece or runs the adaptive search. The search filters
 * None into Best and each other filter into Trial, scores every result from a byte histogram, and
 * swaps the Best and Trial pointers when a trial wins, so no bytes are copied. TRowBlock carves
 * one allocation into four 32-byte aligned row pieces and the histogram. Each filtered row is a
 * type byte followed by differences taken modulo 256.
 */
#include "png/write/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "png/PngFormat.h"

namespace talvo {

void FilterNone(std::span<const std::uint8_t> row, std::uint8_t* out) {
  out[0] = png::kFilterNone;
  std::memcpy(out + 1, row.data(), row.size());
}

void FilterSub(std::span<const std::uint8_t> row, int bpp, std::uint8_t* out) {
  out[0] = png::kFilterSub;
  const std::size_t n = row.size();
  // lead spans the first pixel, which has no left neighbour; min keeps rows shorter than one pixel
  // in bounds.
  const std::size_t lead = std::min(n, static_cast<std::size_t>(bpp));
  const std::uint8_t* r = row.data();
  std::uint8_t* o = out + 1;
  std::memcpy(o, r, lead);
  // The cast wraps modulo 256: r[i] = 3 and r[i - bpp] = 250 give 9.
  for (std::size_t i = lead; i < n; ++i) o[i] = static_cast<std::uint8_t>(r[i] - r[i - bpp]);
}

void FilterUp(std::span<const std::uint8_t> row, const std::uint8_t* prior, std::uint8_t* out) {
  out[0] = png::kFilterUp;
  const std::uint8_t* r = row.data();
  std::uint8_t* o = out + 1;
  for (std::size_t i = 0, n = row.size(); i < n; ++i) o[i] = static_cast<std::uint8_t>(r[i] - prior[i]);
}

void FilterAverage(std::span<const std::uint8_t> row, const std::uint8_t* prior, int bpp, std::uint8_t* out) {
  out[0] = png::kFilterAverage;
  const std::size_t n = row.size();
  const std::size_t lead = std::min(n, static_cast<std::size_t>(bpp));
  const std::uint8_t* r = row.data();
  std::uint8_t* o = out + 1;
  // With no left neighbour the average is just prior >> 1.
  for (std::size_t i = 0; i < lead; ++i) o[i] = static_cast<std::uint8_t>(r[i] - (prior[i] >> 1));
  // The sum is taken in int, so 200 + 100 = 300 halves to 150 without 8-bit overflow.
  for (std::size_t i = lead; i < n; ++i) o[i] = static_cast<std::uint8_t>(r[i] - ((r[i - bpp] + prior[i]) >> 1));
}

void FilterPaeth(std::span<const std::uint8_t> row, const std::uint8_t* prior, int bpp, std::uint8_t* out) {
  out[0] = png::kFilterPaeth;
  const std::size_t n = row.size();
  const std::size_t lead = std::min(n, static_cast<std::size_t>(bpp));
  const std::uint8_t* __restrict r = row.data();
  const std::uint8_t* __restrict above = prior;
  std::uint8_t* __restrict o = out + 1;
  // Left of the first pixel both left and upper-left are 0, so the predictor is above.
  for (std::size_t i = 0; i < lead; ++i) o[i] = static_cast<std::uint8_t>(r[i] - above[i]);
  // The same choice as PaethPredictor, written without branches so that the
  // loop (which reads only unfiltered bytes) can be vectorised.
  const std::size_t count = n - lead;
  // current and up start at lead while left and upLeft start at 0, so each index i sees the
  // neighbours bpp bytes back.
  const std::uint8_t* __restrict current = r + lead;
  const std::uint8_t* __restrict left = r;
  const std::uint8_t* __restrict up = above + lead;
  const std::uint8_t* __restrict upLeft = above;
  std::uint8_t* __restrict dest = o + lead;
  for (std::size_t i = 0; i < count; ++i) {
    // Sixteen bits hold b - c and a - c (-255 to 255) and their sum (-510 to 510). pa is |b - c|,
    // pb is |a - c| and pc is |a + b - 2c|, the distances of a + b - c from a, b and c.
    const std::int16_t a = left[i], b = up[i], c = upLeft[i];
    const std::int16_t toC = static_cast<std::int16_t>(b - c);
    const std::int16_t fromC = static_cast<std::int16_t>(a - c);
    const std::int16_t pa = toC < 0 ? static_cast<std::int16_t>(-toC) : toC;
    const std::int16_t pb = fromC < 0 ? static_cast<std::int16_t>(-fromC) : fromC;
    const std::int16_t sum = static_cast<std::int16_t>(toC + fromC);
    const std::int16_t pc = sum < 0 ? static_cast<std::int16_t>(-sum) : sum;
    const std::int16_t aboveOrUpperLeft = pb <= pc ? b : c;
    // Ties prefer a, then b, then c. With a = 10, b = 20, c = 15: pa = 5, pb = 5 and pc = 0, so
    // the predictor is c = 15.
    const std::int16_t predictor = (pa <= pb && pa <= pc) ? a : aboveOrUpperLeft;
    dest[i] = static_cast<std::uint8_t>(current[i] - predictor);
  }
}

std::int64_t RowScore(std::span<const std::uint8_t> filtered, int pngBitsPerPixel,
                      std::span<std::uint32_t, 256> histogram) {
  std::fill(histogram.begin(), histogram.end(), 0u);
  // Every byte value is counted, the type byte at index 0 included.
  for (const std::uint8_t byte : filtered) ++histogram[byte];
  const auto n = static_cast<std::int64_t>(filtered.size());
  std::int64_t distinct = 0;
  std::int64_t c1 = 0, c2 = 0, c3 = 0;
  for (const std::uint32_t count32 : histogram) {
    const std::int64_t count = count32;
    if (count != 0) ++distinct;
    // Keeps the three largest counts by shifting them down. Because of >=, equal counts fill
    // several places, so counts of 5 and 5 give c1 = c2 = 5.
    if (count >= c1) {
      c3 = c2;
      c2 = c1;
      c1 = count;
    } else if (count >= c2) {
      c3 = c2;
      c2 = count;
    } else if (count >= c3) {
      c3 = count;
    }
  }
  // This is the 90 percent test in integers: n = 100 with c1 = 90 gives 9000 >= 9000, so the
  // result is -1.
  if (distinct <= 8 || c1 * 100 >= 90 * n) return -1;
  const double length = static_cast<double>(n);
  // For n = 101, 20 distinct values and c1 + c2 + c3 = 30 at 8 bits: spread = 101 / 1.5 / 20 ≈
  // 3.367, so the score is about 3366.7 + 297.0, truncated to 3663.
  const double spread = length / 1.5 / static_cast<double>(distinct);
  const double score = pngBitsPerPixel < 8 ? spread * 1500 + (static_cast<double>(c1 + c2) / length) * 1000
                                           : spread * 1000 + (static_cast<double>(c1 + c2 + c3) / length) * 1000;
  return static_cast<std::int64_t>(std::trunc(score));
}

TRowBlock::TRowBlock(std::size_t rowSize) : capacity_(RowBlockPieceSize(rowSize)) {
  constexpr std::size_t kAlignment = 32;
  constexpr std::size_t kHistogramBytes = 256 * sizeof(std::uint32_t);
  storage_ = std::make_unique<std::uint8_t[]>(4 * capacity_ + kHistogramBytes + kAlignment + 8);
  const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
  // Offset to the next multiple of 32: address % 32 = 5 gives 27, and 0 gives 0. Each piece size
  // is a multiple of 32 (rowSize 100 gives 128), so every piece and the histogram stay aligned.
  std::uint8_t* base = storage_.get() + ((kAlignment - address % kAlignment) % kAlignment);
  current_ = base;
  prior_ = base + capacity_;
  best_ = base + 2 * capacity_;
  trial_ = base + 3 * capacity_;
  histogram_ = reinterpret_cast<std::uint32_t*>(base + 4 * capacity_);
}

namespace {

void ApplyFilter(int type, TRowBlock& rows, std::uint8_t* out, int rowLength, int bpp) {
  // Current holds only data bytes, so the span is rowLength less the type byte.
  const std::span<const std::uint8_t> row(rows.Current(), static_cast<std::size_t>(rowLength - 1));
  switch (type) {
    case png::kFilterSub:
      FilterSub(row, bpp, out);
      break;
    case png::kFilterUp:
      FilterUp(row, rows.Prior(), out);
      break;
    case png::kFilterAverage:
      FilterAverage(row, rows.Prior(), bpp, out);
      break;
    case png::kFilterPaeth:
      FilterPaeth(row, rows.Prior(), bpp, out);
      break;
    // Any other type, 0 included, writes None.
    default:
      FilterNone(row, out);
      break;
  }
}

}  // namespace

void ChooseAdaptiveFilter(TRowBlock& rows, int rowLength, int bpp, int pngBitsPerPixel, int sourceBits) {
  const auto length = static_cast<std::size_t>(rowLength);
  ApplyFilter(png::kFilterNone, rows, rows.Best(), rowLength, bpp);
  std::int64_t best = RowScore({rows.Best(), length}, pngBitsPerPixel, rows.Histogram());
  // A -1 score keeps None at once, and 4-bit sources always keep None.
  if (best == -1 || sourceBits == 4) return;
  // Other filters must beat twice None's score for 1- and 8-bit sources. Once a trial wins, its
  // own undoubled score becomes the bar.
  if (sourceBits == 1 || sourceBits == 8) best *= 2;
  for (const int type : {png::kFilterSub, png::kFilterUp, png::kFilterAverage, png::kFilterPaeth}) {
    ApplyFilter(type, rows, rows.Trial(), rowLength, bpp);
    const std::int64_t score = RowScore({rows.Trial(), length}, pngBitsPerPixel, rows.Histogram());
    // A -1 trial wins outright, and the remaining filters are not tried.
    if (score == -1) {
      rows.SwapBestAndTrial();
      return;
    }
    // Strictly greater, so on a tie the earlier filter stays in Best.
    if (score > best) {
      best = score;
      rows.SwapBestAndTrial();
    }
  }
}

void FilterRow(TRowBlock& rows, int filterMode, int rowLength, int bpp, int pngBitsPerPixel, int sourceBits) {
  if (filterMode == 0) {
    ChooseAdaptiveFilter(rows, rowLength, bpp, pngBitsPerPixel, sourceBits);
    return;
  }
  // Modes 2 to 5 are filter types 1 to 4; every other mode is None.
  const int type = filterMode >= 2 && filterMode <= 5 ? filterMode - 1 : png::kFilterNone;
  ApplyFilter(type, rows, rows.Best(), rowLength, bpp);
}

}  // namespace talvo
