/*
 * Implements the Windows streams: the TStream base operations, a file stream and the memory
 * streams. TStream builds whole-buffer reads and writes, size queries and copying on the virtual
 * Read, Write and Seek. TFileStream opens a name through CreateFileW and wraps the handle in a C
 * runtime descriptor, which it owns and closes. Its reads, writes, seeks, resizes and flushes go
 * straight to the handle behind that descriptor. TMemoryStream keeps its bytes in a vector and
 * calls Sync after each change, and TReadOnlyMemoryStream refuses writes.
 */
#include "platform/Stream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/SafeFileWrite.h"
#include "platform/io/win32/WideText.h"

namespace talvo {

// Seek returns the new absolute position, so the offset of the end is the size; the caller's
// position is restored before returning.
std::int64_t TStream::Size() {
  const auto here = Position();
  const auto end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EWriteError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // Read may return fewer bytes than asked, so the loop continues; zero or less means end of
    // data or failure, and the whole call throws.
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
  // Zero asks for the whole source from its start, not from its current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer is at most 64 KiB: 150000 bytes move as 65536, 65536 and 18928.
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
//
// On Windows the stream keeps a C runtime descriptor over a handle from
// CreateFileW, so names reach the system as UTF-16 and any file name works.

namespace {

std::string Reason(DWORD error) { return SystemErrorText(error); }

// For a directory, "Is a directory" is reported in place of the system's text. Create mode raises
// EFCreateError, and the other modes raise EFOpenError.
[[noreturn]] void FailOpen(const std::string& path, TFileStream::Mode mode, DWORD error) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  const std::string reason = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                 ? std::string("Is a directory")
                                 : Reason(error);
  if (mode == TFileStream::Mode::Create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) {
  const std::wstring wide = WideFromUtf8(path);
  // Only OpenRead asks for read access alone; Create replaces any existing file with an empty one,
  // and the other modes need the file to exist.
  const DWORD access = mode == Mode::OpenRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == Mode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
  // Other programs may read, write and delete the file meanwhile, as on Linux.
  const HANDLE handle = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailOpen(path, mode, ::GetLastError());
  // From here the descriptor owns the handle and closes it. If wrapping fails, the handle is still
  // unowned, so it is closed here.
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (mode == Mode::OpenRead ? _O_RDONLY : 0));
  if (fd_ < 0) {
    ::CloseHandle(handle);
    FailOpen(path, mode, ERROR_TOO_MANY_OPEN_FILES);
  }
}

TFileStream::TFileStream(int fd) : fd_(fd) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::_close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  DWORD got = 0;
  // Each request is capped at 1 GiB so that it fits a DWORD; ReadBuffer loops for the rest and
  // turns the 0 of a failed ReadFile into EReadError.
  const auto wanted = static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30));
  if (!::ReadFile(OsHandle(fd_), buffer, wanted, &got, nullptr)) return 0;
  return got;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  DWORD put = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30));
  if (!::WriteFile(OsHandle(fd_), buffer, wanted, &put, nullptr)) return 0;
  return put;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                          : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  // SetFilePointerEx hands back the new absolute position, which Size relies on.
  if (!::SetFilePointerEx(OsHandle(fd_), distance, &position, method))
    throw EStreamError("Seek error: " + Reason(::GetLastError()));
  return position.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
  // SetEndOfFile cuts or extends the file at the current pointer, so the pointer is moved to size
  // first and then put back, clamped to the new end: at position 100, SetSize(40) leaves it at 40.
  // On failure, the old position is restored before the throw.
  const std::int64_t position = Position();
  Seek(size, TSeekOrigin::soBeginning);
  if (!::SetEndOfFile(OsHandle(fd_))) {
    const DWORD error = ::GetLastError();
    Seek(position, TSeekOrigin::soBeginning);
    throw EWriteError("Cannot resize file: " + Reason(error));
  }
  Seek(std::min(position, size), TSeekOrigin::soBeginning);
}

void TFileStream::Sync() {
  // Consoles and pipes cannot be flushed; that is no failure.
  if (!::FlushFileBuffers(OsHandle(fd_))) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_FUNCTION)
      throw EWriteError("Cannot flush file: " + Reason(error));
  }
}

// ---- memory streams ----

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
  // Reading at or past size_ returns 0, so after a seek beyond the end nothing is read.
  if (count <= 0 || position_ >= size_) return 0;
  const auto n = std::min(count, size_ - position_);
  std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
  const auto target = base + offset;
  // Seeks past the end are accepted; only a target before offset 0 throws, as Seek(-11, soEnd) on
  // 10 bytes would.
  if (target < 0) throw EStreamError("Seek before the start of a memory stream");
  position_ = target;
  return position_;
}

TMemoryStream::TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) { Sync(); }

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const auto end = position_ + count;
  // resize zero-fills a gap: writing 4 bytes at position 12 of a 10-byte stream makes it 16 long,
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
  // A moved-from vector has no promised state, so Clear empties it explicitly and resets the
  // position.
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
  // The whole source is loaded from its start, whatever its position, and this stream ends at
  // position 0.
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
