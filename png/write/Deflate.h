#pragma once
// The encoder's zlib glue: the deflate row writer that filters each row, feeds
// it to zlib and empties its fixed output buffer through a callback. Results
// are ints: 0 success, negative failure; the encoder turns failures into its
// exception.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "png/write/Filter.h"

namespace talvo {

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
