#pragma once
// The encoder's row filters: the five PNG filters as pure functions, the
// adaptive row score, the aligned row block that holds the rows of the choice,
// and the fixed or adaptive filtering of one row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "png/Paeth.h"

namespace talvo {

// Each filter writes its type byte to out[0] and the filtered bytes of row to
// out[1..row.size()]. prior is the unfiltered previous row of the same pass
// (all zero for the first) and at least as long as row; bpp is the distance in
// bytes to the left neighbour (1 for depths below 8). out must not overlap
// row or prior and holds row.size() + 1 bytes.
void FilterNone(std::span<const std::uint8_t> row, std::uint8_t* out);
void FilterSub(std::span<const std::uint8_t> row, int bpp, std::uint8_t* out);
void FilterUp(std::span<const std::uint8_t> row, const std::uint8_t* prior, std::uint8_t* out);
void FilterAverage(std::span<const std::uint8_t> row, const std::uint8_t* prior, int bpp, std::uint8_t* out);
void FilterPaeth(std::span<const std::uint8_t> row, const std::uint8_t* prior, int bpp, std::uint8_t* out);

// Score of a filtered row (type byte included) for the adaptive choice: -1
// when 8 or fewer byte values occur or one value fills 90 percent of the row
// (take it at once); otherwise higher for fewer distinct values and a stronger
// concentration in the most frequent ones. histogram is scratch space.
std::int64_t RowScore(std::span<const std::uint8_t> filtered, int pngBitsPerPixel,
                      std::span<std::uint32_t, 256> histogram);

// One allocation holding the current, prior, best and trial rows and the
// histogram, each piece aligned to 32 bytes.
class TRowBlock {
 public:
  // rowSize: bytes of the widest row the block must hold (type byte included).
  explicit TRowBlock(std::size_t rowSize);
  std::size_t RowCapacity() const { return capacity_; }
  std::uint8_t* Current() { return current_; }
  std::uint8_t* Prior() { return prior_; }
  std::uint8_t* Best() { return best_; }
  std::uint8_t* Trial() { return trial_; }
  std::span<std::uint32_t, 256> Histogram() { return std::span<std::uint32_t, 256>(histogram_, 256); }
  void SwapCurrentAndPrior() { std::swap(current_, prior_); }
  void SwapBestAndTrial() { std::swap(best_, trial_); }

 private:
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t capacity_ = 0;
  std::uint8_t* current_ = nullptr;
  std::uint8_t* prior_ = nullptr;
  std::uint8_t* best_ = nullptr;
  std::uint8_t* trial_ = nullptr;
  std::uint32_t* histogram_ = nullptr;
};

// Bytes per row piece of a row block for rows of rowSize bytes: rowSize + 39
// with the low five bits cleared.
constexpr std::size_t RowBlockPieceSize(std::size_t rowSize) { return (rowSize + 39) & ~std::size_t{31}; }

// Picks the filter of mode 0: None first (its score doubled for 1- and 8-bit
// sources, final for 4-bit ones), then Sub, Up, Average and Paeth, each taken
// at once on a score of -1 or kept when strictly better. Leaves the winner in
// rows.Best(). rowLength counts the type byte.
void ChooseAdaptiveFilter(TRowBlock& rows, int rowLength, int bpp, int pngBitsPerPixel, int sourceBits);
// Filters rows.Current() into rows.Best() with the fixed or adaptive filter of mode.
void FilterRow(TRowBlock& rows, int filterMode, int rowLength, int bpp, int pngBitsPerPixel, int sourceBits);

}  // namespace talvo
