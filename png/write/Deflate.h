#pragma once
// Encoder side of the zlib glue: the five PNG row filters and the Paeth
// predictor as pure functions, the adaptive row score, the aligned row block
// and the deflate row writer that feeds filtered rows to zlib and empties its
// fixed output buffer through a callback. Results are ints: 0 success,
// negative failure; the encoder turns failures into its exception.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace talvo {

// The predictor of the Paeth filter: the neighbour nearest to left + above -
// upperLeft, ties going to left, then above.
constexpr std::uint8_t PaethPredictor(int left, int above, int upperLeft) {
  const int estimate = left + above - upperLeft;
  const int toLeft = estimate > left ? estimate - left : left - estimate;
  const int toAbove = estimate > above ? estimate - above : above - estimate;
  const int toUpperLeft = estimate > upperLeft ? estimate - upperLeft : upperLeft - estimate;
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
  if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(upperLeft);
}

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

// zlib level for a compression setting: 0-9 as given, anything else zlib's default.
int DeflateLevel(int compressionLevel);

// Deflates filtered rows into one fixed output buffer; every time the buffer
// fills, and once at the end for a remainder, the flush callback receives the
// filled bytes and returns 0 on success.
class TDeflateRowWriter {
 public:
  using FlushCallback = std::function<int(std::span<const std::uint8_t> data)>;
  static constexpr int kDefaultBufferSize = 32768;
  static constexpr int kMaxBufferSize = 262144;

  explicit TDeflateRowWriter(FlushCallback flush);
  ~TDeflateRowWriter();
  TDeflateRowWriter(const TDeflateRowWriter&) = delete;
  TDeflateRowWriter& operator=(const TDeflateRowWriter&) = delete;

  // Releases any previous state, allocates the output buffer (sizes <= 0 or
  // >= 262144 become 32768) and starts deflate at level. 0 or -1.
  int Init(int level, int bufferSize);
  // Filters rows.Current() and deflates the chosen row; negative on failure.
  int Row(TRowBlock& rows);
  // Deflates count bytes; the zlib error or the callback's non-zero result on failure.
  int Feed(const std::uint8_t* data, std::size_t count);
  // Ends the zlib stream, hands out the rest of the output and resets the
  // stream. 0, -1 or the callback's result.
  int Finish();
  // Frees the output buffer and ends the zlib stream; safe to call twice.
  void Release();

  int FilterMode = 1;
  int RowLength = 0;  // bytes of the current row including the type byte
  int PngBitsPerPixel = 8;
  int SourceBits = 8;

 private:
  struct ZStream;
  int EmptyOutput();

  FlushCallback flush_;
  std::unique_ptr<ZStream> zstream_;
  std::unique_ptr<std::uint8_t[]> output_;
  int outputSize_ = 0;
};

}  // namespace talvo
