/*
 * Implements the stream base operations and the memory streams. TStream builds whole-buffer reads
 * and writes, size queries and copying on the Read, Write and Seek that each stream supplies, and
 * turns a transfer that stops short into an exception. TCustomMemoryStream reads and seeks over
 * memory_ and size_. TMemoryStream keeps its bytes in a vector and calls Sync after each change to
 * it, and TReadOnlyMemoryStream is pointed at a caller's span and refuses writes.
 */
#include "platform/io/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"

namespace talvo {

std::int64_t TStream::Size() {
  // Seek returns the new absolute position, so the offset of the end is the size; the caller's
  // position is then restored.
  const auto here = Position();
  const auto end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EWriteError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // Read may deliver fewer bytes than asked, so the loop goes on; zero or less means end of data
    // or failure, and the call throws.
    const auto n = Read(out, count);
    if (n <= 0) throw EReadError(messages::kStreamReadError);
    out += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    const auto n = Write(in, count);
    if (n <= 0) throw EWriteError(messages::kStreamWriteError);
    in += n;
    count -= n;
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Zero means the whole source, copied from its start rather than from its current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // At most 64 KiB is buffered: 150000 bytes move as 65536, 65536 and 18928.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  std::int64_t left = count;
  while (left > 0) {
    const auto n = std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()));
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    left -= n;
  }
  return count;
}

// ---- memory streams ----

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  const auto n = std::min(count, size_ - position_);
  std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
  const auto target = base + offset;
  // Only a target before offset 0 throws; a position past the end is kept, and Read then returns
  // 0.
  if (target < 0) throw EStreamError("Seek before the start of a memory stream");
  position_ = target;
  return position_;
}

TMemoryStream::TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { Sync(); }

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const auto end = position_ + count;
  // resize zero-fills any gap: 4 bytes written at position 12 of a 10-byte stream make it 16 long,
  // with bytes 10 and 11 zero.
  if (end > static_cast<std::int64_t>(bytes_.size())) bytes_.resize(static_cast<std::size_t>(end));
  std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  Sync();
  return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Negative stream size");
  bytes_.resize(static_cast<std::size_t>(size));
  if (position_ > size) position_ = size;
  Sync();
}

std::vector<std::uint8_t> TMemoryStream::TakeBytes() {
  auto out = std::move(bytes_);
  // The moved-from vector has no promised state, so Clear empties it and resets the position.
  Clear();
  return out;
}

void TMemoryStream::Clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  position_ = 0;
  Sync();
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  LoadFromStream(file);
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const auto size = source.Size();
  bytes_.resize(static_cast<std::size_t>(size));
  Sync();
  source.ReadBuffer(bytes_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  WriteFileAtomically(
      path, [this](TStream& out) { out.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size())); });
}

TReadOnlyMemoryStream::TReadOnlyMemoryStream(std::span<const std::uint8_t> bytes) {
  SetPointer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::int64_t TReadOnlyMemoryStream::Write(const void*, std::int64_t) { throw EWriteError("Stream is read-only"); }

}  // namespace talvo
