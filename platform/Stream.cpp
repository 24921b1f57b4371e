/*
 * Implements the platform streams. TStream's generic helpers are built on the virtual Read, Write
 * and Seek. TFileStream wraps a POSIX descriptor and accepts only regular files.
 * TCustomMemoryStream reads from a pointer and size; TMemoryStream owns a growable byte vector and
 * calls Sync whenever that vector changes; TReadOnlyMemoryStream refuses writes. Partial transfers
 * become EReadError or EWriteError only in ReadBuffer and WriteBuffer.
 */
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/SafeFileWrite.h"

namespace talvo {

std::int64_t TStream::Size() {
  // Measures by seeking to the end and back, so the stream must be seekable. If the second Seek
  // fails, the position is left at the end.
  const auto here = Position();
  const auto end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

// The base stream cannot resize; TFileStream and TMemoryStream override this.
void TStream::SetSize(std::int64_t) { throw EWriteError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // Read may return fewer bytes than asked, so this loops. A result of 0 or less (end of data or
    // failure) raises, so a partly filled buffer never passes as complete.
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
  // A count of 0 means the whole source from its start: it rewinds, copies Size() bytes and
  // returns that count.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Copies through a buffer of at most 64 KiB. Example: count 200000 takes passes of 65536, 65536,
  // 65536 and 3392.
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

// ---- TFileStream ----

namespace {

int OpenFlags(TFileStream::Mode mode) {
  switch (mode) {
    case TFileStream::Mode::OpenRead:
      return O_RDONLY;
    case TFileStream::Mode::OpenReadWrite:
      return O_RDWR;
    case TFileStream::Mode::Create:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  // Reached only for a value outside the enum.
  return O_RDONLY;
}

// Why an open descriptor is no file to stream, or nullptr when it is a
// regular file. Only a regular file has a size and positions; a FIFO or a
// device would block, never end, or be damaged by a truncation.
const char* NotARegularFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::strerror(errno);
  if (S_ISREG(status.st_mode)) return nullptr;
  return S_ISDIR(status.st_mode) ? "Is a directory" : "Not a regular file";
}

bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens path without waiting: O_NONBLOCK keeps open() from blocking on a FIFO
// without a writer or on a device, and is cleared again once the descriptor
// is known to be a regular file. Returns the descriptor, or -1 with the reason.
int OpenRegularFile(const std::string& path, int flags, std::string& reason) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  const char* refusal = NotARegularFile(fd);
  if (refusal == nullptr && !ClearNonBlocking(fd)) refusal = std::strerror(errno);
  if (refusal == nullptr) return fd;
  reason = refusal;
  ::close(fd);
  return -1;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) {
  std::string reason;
  fd_ = OpenRegularFile(path, OpenFlags(mode), reason);
  if (fd_ >= 0) return;
  // Create failures raise EFCreateError, and the other modes raise EFOpenError, each carrying the
  // system's reason.
  if (mode == Mode::Create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

// Adopts the descriptor and closes it on destruction; the caller must not close it too.
TFileStream::TFileStream(int fd) : fd_(fd) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    // Each call is capped at 1 GiB, so a larger request completes over several ReadBuffer passes.
    // EINTR retries, and any other error reads as 0.
    const auto n = ::read(fd_, buffer, static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 30)));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    // Same cap and retry as Read; any other error returns 0, which WriteBuffer turns into
    // EWriteError.
    const auto n = ::write(fd_, buffer, static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 30)));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const auto r = ::lseek(fd_, offset, whence);
  if (r < 0) throw EStreamError(std::string("Seek error: ") + std::strerror(errno));
  return r;
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw EWriteError(std::string("Cannot resize file: ") + std::strerror(errno));
  // A position past the new end is pulled back to the end.
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

void TFileStream::Sync() {
  // EINVAL is ignored because a descriptor that cannot be synchronised has nothing to flush.
  if (::fsync(fd_) != 0 && errno != EINVAL)
    throw EWriteError(std::string("Cannot flush file: ") + std::strerror(errno));
}

// ---- memory streams ----

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
  // Seek may leave the position past the end, which reads as end of data.
  if (count <= 0 || position_ >= size_) return 0;
  const auto n = std::min(count, size_ - position_);
  std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
  const auto target = base + offset;
  // Only positions before the start are refused. Example: with size 10, Seek(5, soEnd) gives 15.
  if (target < 0) throw EStreamError("Seek before the start of a memory stream");
  position_ = target;
  return position_;
}

TMemoryStream::TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { Sync(); }

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const auto end = position_ + count;
  // Writing past the end grows the vector with zero bytes. Example: size 4, position 10, writing 2
  // bytes gives 12 bytes, with bytes 4–9 zero.
  if (end > static_cast<std::int64_t>(bytes_.size())) bytes_.resize(static_cast<std::size_t>(end));
  std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  Sync();
  return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Negative stream size");
  bytes_.resize(static_cast<std::size_t>(size));
  // Keeps the position within the shrunk size.
  if (position_ > size) position_ = size;
  Sync();
}

std::vector<std::uint8_t> TMemoryStream::TakeBytes() {
  // Clear then leaves the stream empty at position 0.
  auto out = std::move(bytes_);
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
  // Always loads the whole source from its start, whatever its current position, and leaves this
  // stream at position 0.
  source.SetPosition(0);
  const auto size = source.Size();
  bytes_.resize(static_cast<std::size_t>(size));
  Sync();
  source.ReadBuffer(bytes_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  // Goes through WriteFileAtomically, so an existing file is replaced only after all bytes are
  // written and synced.
  WriteFileAtomically(
      path, [this](TStream& out) { out.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size())); });
}

TReadOnlyMemoryStream::TReadOnlyMemoryStream(std::span<const std::uint8_t> bytes) {
  SetPointer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Always raises, whatever is passed.
std::int64_t TReadOnlyMemoryStream::Write(const void*, std::int64_t) { throw EWriteError("Stream is read-only"); }

}  // namespace talvo
