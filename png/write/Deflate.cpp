/*
 * Runs the encoder's zlib compression through one fixed output buffer. Init allocates that buffer
 * and opens a deflate stream. Row filters a row, and Feed deflates bytes, handing the buffer to
 * the flush callback whenever it fills. Finish drains the stream and resets it. The zlib state
 * sits behind a private struct, which keeps zlib types out of the header. Feed and Finish answer
 * -1 until Init succeeds and again after Release.
 */
#include "png/write/Deflate.h"

#include <zlib.h>

#include "png/write/Filter.h"

namespace talvo {

int DeflateLevel(int compressionLevel) {
  // For example, 6 stays 6, while -1 or 12 become Z_DEFAULT_COMPRESSION.
  return compressionLevel >= 0 && compressionLevel <= 9 ? compressionLevel : Z_DEFAULT_COMPRESSION;
}

struct TDeflateRowWriter::ZStream {
  z_stream stream{};
  bool open = false;
};

TDeflateRowWriter::TDeflateRowWriter(FlushCallback flush)
    : flush_(std::move(flush)), zstream_(std::make_unique<ZStream>()) {}

TDeflateRowWriter::~TDeflateRowWriter() { Release(); }

int TDeflateRowWriter::Init(int level, int bufferSize) {
  if (bufferSize <= 0 || bufferSize >= kMaxBufferSize) bufferSize = kDefaultBufferSize;
  if (output_) Release();
  output_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(bufferSize));
  outputSize_ = bufferSize;
  z_stream& z = zstream_->stream;
  z = z_stream{};
  z.next_out = output_.get();
  z.avail_out = static_cast<uInt>(outputSize_);
  // windowBits 15 gives a zlib-wrapped stream with a 32 KiB window; memLevel 8 is zlib's default.
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  zstream_->open = true;
  return 0;
}

int TDeflateRowWriter::EmptyOutput() {
  z_stream& z = zstream_->stream;
  const std::size_t filled = static_cast<std::size_t>(outputSize_) - z.avail_out;
  // The buffer is reset whether or not the callback succeeds, and the callback's result is passed
  // on.
  const int result = flush_({output_.get(), filled});
  z.next_out = output_.get();
  z.avail_out = static_cast<uInt>(outputSize_);
  return result;
}

int TDeflateRowWriter::Feed(const std::uint8_t* data, std::size_t count) {
  if (!zstream_->open || !output_) return -1;
  z_stream& z = zstream_->stream;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(count);
  // zlib consumes all input before Feed returns; with Z_NO_FLUSH, output is handed out only when
  // the buffer is full.
  while (z.avail_in > 0) {
    const int result = deflate(&z, Z_NO_FLUSH);
    if (result < 0) return result;
    if (z.avail_out == 0) {
      if (const int flushed = EmptyOutput(); flushed != 0) return flushed;
    }
  }
  return 0;
}

int TDeflateRowWriter::Row(TRowBlock& rows) {
  // Filter distance in whole bytes: 24 bits gives 3, 48 gives 6, and depths below 8 use 1.
  const int bpp = PngBitsPerPixel < 8 ? 1 : (PngBitsPerPixel + 7) / 8;
  FilterRow(rows, FilterMode, RowLength, bpp, PngBitsPerPixel, SourceBits);
  return Feed(rows.Best(), static_cast<std::size_t>(RowLength));
}

int TDeflateRowWriter::Finish() {
  if (!zstream_->open || !output_) return -1;
  z_stream& z = zstream_->stream;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    const int result = deflate(&z, Z_FINISH);
    if (result < 0) return -1;
    if (result == Z_STREAM_END) break;
    if (z.avail_out == 0) {
      if (const int flushed = EmptyOutput(); flushed != 0) return flushed;
    }
  }
  int result = 0;
  // Hands out whatever Z_FINISH left in a partly filled buffer.
  if (z.avail_out != static_cast<uInt>(outputSize_)) result = EmptyOutput();
  // deflateReset keeps level and buffer, so the next image can be fed without another Init.
  deflateReset(&z);
  return result;
}

void TDeflateRowWriter::Release() {
  output_.reset();
  outputSize_ = 0;
  // The open flag keeps deflateEnd from running twice when Release is called again or from the
  // destructor.
  if (zstream_ && zstream_->open) {
    deflateEnd(&zstream_->stream);
    zstream_->open = false;
  }
}

}  // namespace talvo
