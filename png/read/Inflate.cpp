#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "png/PngFormat.h"
#include "png/ScopeExit.h"
#include "png/read/Inflate.h"
#include "png/read/UnfilterSimd.h"
#include "png/write/Deflate.h"

namespace talvo {

// ---- unfiltering ----

namespace {

// Each routine reconstructs data[0, length) in place; the first bpp bytes have
// no left neighbour (a = c = 0). The loops take bpp as a compile-time constant
// for the pixel sizes PNG rows have, so the left neighbour's offset is fixed.

// Calls body(bpp) with bpp as a std::integral_constant where it is one of the
// usual pixel sizes, else as a plain int.
template <typename Body>
void WithFixedBpp(int bpp, Body&& body) {
  switch (bpp) {
    case 1:
      return body(std::integral_constant<int, 1>{});
    case 2:
      return body(std::integral_constant<int, 2>{});
    case 3:
      return body(std::integral_constant<int, 3>{});
    case 4:
      return body(std::integral_constant<int, 4>{});
    case 6:
      return body(std::integral_constant<int, 6>{});
    case 8:
      return body(std::integral_constant<int, 8>{});
    default:
      return body(bpp);
  }
}

std::size_t LeadBytes(int bpp, std::size_t length) {
  return std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
}

void UnfilterSub(std::uint8_t* data, std::size_t length, int bpp) {
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = LeadBytes(step, length); i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + data[i - step]);
  });
}

void UnfilterUp(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
}

void UnfilterAverage(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  const std::size_t lead = LeadBytes(bpp, length);
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + (prior[i] >> 1));
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = lead; i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + ((unsigned{data[i - step]} + prior[i]) >> 1));
  });
}

void UnfilterPaeth(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  const std::size_t lead = LeadBytes(bpp, length);
  // With a = c = 0 the predictor is b.
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = lead; i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + PaethPredictor(data[i - step], prior[i], prior[i - step]));
  });
}

}  // namespace

int UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  if (UnfilterRowSimd(filterType, data, prior, length, bpp)) return 0;
  return UnfilterRowScalar(filterType, data, prior, length, bpp);
}

int UnfilterRowScalar(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                      int bpp) {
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

TPNGInflater::TPNGInflater() : z_(std::make_unique<ZState>()) {}

TPNGInflater::~TPNGInflater() { InflaterFree(*this); }

void TPNGInflater::SetInput(int count) {
  z_->stream.next_in = input_.get();
  z_->stream.avail_in = static_cast<uInt>(count > 0 ? count : 0);
}

void TPNGInflater::SetExternalInput(const std::uint8_t* data, std::int64_t count) {
  z_->stream.next_in = const_cast<Bytef*>(data);
  z_->stream.avail_in = static_cast<uInt>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<uInt>::max()));
}

int InflaterInit(TPNGInflater& inflater) {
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
  if (inflateInit2(&stream, MAX_WBITS) != Z_OK) {
    InflaterFree(inflater);
    return -1;
  }
  inflater.z_->started = true;
  return 0;
}

int InflaterRead(TPNGInflater& inflater, std::uint8_t* out, int count, int* produced) {
  z_stream& stream = inflater.z_->stream;
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(count > 0 ? count : 0);
  const ScopeExit report([&] {
    if (produced) *produced = static_cast<int>(stream.next_out - out);
  });
  int result = Z_OK;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0) {
      const int fed = inflater.Feed ? inflater.Feed(inflater) : -1;
      if (fed != 0) return fed;
    }
    result = inflate(&stream, Z_NO_FLUSH);
    if (result < 0) return result;
    // The stream cannot give more: an early end or a dictionary it lacks.
    if (result != Z_OK && stream.avail_out > 0) return -1;
  }
  return result;
}

void InflaterReset(TPNGInflater& inflater) {
  z_stream& stream = inflater.z_->stream;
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
