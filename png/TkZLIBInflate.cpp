/*
 * Turns a PNG's zlib-compressed image data back into unfiltered rows. A TPNGInflater pairs a zlib
 * inflate stream with its own input buffer. InflaterRead fills an output span and calls the Feed
 * callback whenever zlib has used up its input. InflaterReadRow reads one row, filter byte first,
 * and undoes its filter against the prior row. InflaterInit must run before any read.
 * InflaterReset restarts decoding and keeps the buffer, while InflaterFree, also run by the
 * destructor, ends the zlib stream and drops the buffer.
 */
#include <zlib.h>

#include <cstring>
#include <new>

#include "png/PngFormat.h"
#include "png/TkZLIB.h"

namespace talvo {

// ---- unfiltering ----

namespace {

// Each routine reconstructs data[0, length) in place; the first bpp bytes have
// no left neighbour (a = c = 0).

void UnfilterSub(std::uint8_t* data, std::size_t length, int bpp) {
  // The first bpp bytes have no left neighbour and stay as they are.
  for (std::size_t i = static_cast<std::size_t>(bpp); i < length; ++i)
    data[i] = static_cast<std::uint8_t>(data[i] + data[i - bpp]);
}

void UnfilterUp(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
}

void UnfilterAverage(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  // lead is clamped to length so a row shorter than one pixel is still handled.
  const std::size_t lead = std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + (prior[i] >> 1));
  for (std::size_t i = lead; i < length; ++i)
    data[i] = static_cast<std::uint8_t>(data[i] + ((unsigned{data[i - bpp]} + prior[i]) >> 1));
}

template <int Bpp>
void UnfilterPaethFixed(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  for (std::size_t i = Bpp; i < length; ++i)
    data[i] = static_cast<std::uint8_t>(data[i] + PaethPredictor(data[i - Bpp], prior[i], prior[i - Bpp]));
}

void UnfilterPaeth(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  const std::size_t lead = std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
  // With a = c = 0 the predictor is b.
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
  // A compile-time Bpp fixes the index offset for the usual pixel sizes; the default case runs the
  // same loop with a run-time offset.
  switch (bpp) {
    case 1:
      return UnfilterPaethFixed<1>(data, prior, length);
    case 2:
      return UnfilterPaethFixed<2>(data, prior, length);
    case 3:
      return UnfilterPaethFixed<3>(data, prior, length);
    case 4:
      return UnfilterPaethFixed<4>(data, prior, length);
    case 6:
      return UnfilterPaethFixed<6>(data, prior, length);
    case 8:
      return UnfilterPaethFixed<8>(data, prior, length);
    default:
      for (std::size_t i = lead; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(data[i] + PaethPredictor(data[i - bpp], prior[i], prior[i - bpp]));
  }
}

}  // namespace

int UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  switch (filterType) {
    case png::kFilterNone:
      return 0;
    case png::kFilterSub:
      UnfilterSub(data, length, bpp);
      return 0;
    case png::kFilterUp:
      UnfilterUp(data, prior, length);
      return 0;
    case png::kFilterAverage:
      UnfilterAverage(data, prior, length, bpp);
      return 0;
    case png::kFilterPaeth:
      UnfilterPaeth(data, prior, length, bpp);
      return 0;
    default:
      return -1;
  }
}

// ---- inflate context ----

struct TPNGInflater::ZState {
  z_stream stream{};
  bool started = false;
};

// The ZState is created here, so the other functions use z_ without checking it.
TPNGInflater::TPNGInflater() : z_(std::make_unique<ZState>()) {}

TPNGInflater::~TPNGInflater() { InflaterFree(*this); }

void TPNGInflater::SetInput(int count) {
  z_->stream.next_in = input_.get();
  // Points zlib at the start of the input buffer; a negative count gives no input.
  z_->stream.avail_in = static_cast<uInt>(count > 0 ? count : 0);
}

int InflaterInit(TPNGInflater& inflater) {
  // Freeing first means a second Init ends the earlier stream instead of leaking it.
  InflaterFree(inflater);
  try {
    inflater.input_ = std::make_unique_for_overwrite<std::uint8_t[]>(kInflateInputSize);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  inflater.InputBufferSize = kInflateInputSize;
  z_stream& stream = inflater.z_->stream;
  stream = z_stream{};
  stream.next_in = inflater.input_.get();
  stream.avail_in = 0;
  // MAX_WBITS with no offset expects the zlib header and the largest window.
  if (inflateInit2(&stream, MAX_WBITS) != Z_OK) {
    InflaterFree(inflater);
    return -1;
  }
  // started guards the later inflateReset and inflateEnd calls.
  inflater.z_->started = true;
  return 0;
}

int InflaterRead(TPNGInflater& inflater, std::uint8_t* out, int count) {
  z_stream& stream = inflater.z_->stream;
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(count > 0 ? count : 0);
  int result = Z_OK;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0) {
      // Feed must answer 0 after supplying input. Any other answer, or -1 when there is no Feed at
      // all, ends the read with that value.
      const int fed = inflater.Feed ? inflater.Feed(inflater) : -1;
      if (fed != 0) return fed;
    }
    result = inflate(&stream, Z_NO_FLUSH);
    if (result < 0) return result;
    // The stream cannot give more: an early end or a dictionary it lacks.
    if (result != Z_OK && stream.avail_out > 0) return -1;
  }
  // This is Z_OK, or Z_STREAM_END when the stream ended exactly as the span filled. A count of 0
  // returns Z_OK at once.
  return result;
}

int InflaterUnfilter(TPNGInflater& inflater) {
  if (inflater.RowLength < 1) return 0;
  // Bytes per pixel, rounded up, so depths under 8 bits compare with the byte before: 4 bits gives
  // 1 and 48 bits gives 6.
  const int bpp = (inflater.BitsPerPixel + 7) / 8;
  // Both rows hold the filter type in byte 0, so the data starts one byte in and is one byte
  // shorter.
  return UnfilterRow(inflater.CurrentRow[0], inflater.CurrentRow + 1, inflater.PriorRow + 1,
                     static_cast<std::size_t>(inflater.RowLength - 1), bpp);
}

int InflaterReadRow(TPNGInflater& inflater) {
  const int result = InflaterRead(inflater, inflater.CurrentRow, inflater.RowLength);
  // Only negative results stop the row; Z_STREAM_END on its last byte still unfilters it.
  if (result < 0) return result;
  return InflaterUnfilter(inflater);
}

void InflaterReset(TPNGInflater& inflater) {
  z_stream& stream = inflater.z_->stream;
  // inflateReset keeps zlib's allocated state, and empty input makes the next read call Feed.
  if (inflater.z_->started) inflateReset(&stream);
  stream.next_in = inflater.input_.get();
  stream.avail_in = 0;
}

void InflaterFree(TPNGInflater& inflater) {
  if (inflater.z_->started) {
    inflateEnd(&inflater.z_->stream);
    inflater.z_->started = false;
  }
  inflater.input_.reset();
  inflater.InputBufferSize = 0;
  inflater.z_->stream.next_in = nullptr;
  inflater.z_->stream.avail_in = 0;
}

}  // namespace talvo
