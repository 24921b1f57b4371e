/*
 * Wraps zlib inflation for the PNG decoder. InflaterInit allocates the 32 KiB input buffer and
 * opens a zlib-format stream. InflaterRead then fills the caller's span by calling inflate and,
 * whenever input runs dry, the Feed routine, which either refills InputBuffer and calls SetInput
 * or points zlib at caller memory with SetExternalInput. The started flag records whether
 * inflateEnd is owed, so InflaterReset, InflaterFree and the destructor may run in any order and
 * more than once.
 */
#include "png/read/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/ScopeExit.h"

namespace talvo {

struct TPNGInflater::ZState {
  z_stream stream{};
  bool started = false;
};

TPNGInflater::TPNGInflater() : z_(std::make_unique<ZState>()) {}

TPNGInflater::~TPNGInflater() { InflaterFree(*this); }

void TPNGInflater::SetInput(int count) {
  z_->stream.next_in = input_.get();
  // A negative count becomes 0, so the next InflaterRead finds no input and calls Feed again.
  z_->stream.avail_in = static_cast<uInt>(count > 0 ? count : 0);
}

void TPNGInflater::SetExternalInput(const std::uint8_t* data, std::int64_t count) {
  z_->stream.next_in = const_cast<Bytef*>(data);
  // avail_in is a uInt, so larger counts are clamped rather than wrapped.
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
  // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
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
