#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Exceptions.h"
#include "platform/io/Stream.h"

namespace talvo {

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
  if (mode == Mode::Create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

TFileStream::TFileStream(int fd) : fd_(fd) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
    const auto n = ::read(fd_, buffer, static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 30)));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  for (;;) {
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
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

void TFileStream::Sync() {
  if (::fsync(fd_) != 0 && errno != EINVAL)
    throw EWriteError(std::string("Cannot flush file: ") + std::strerror(errno));
}

}  // namespace talvo
