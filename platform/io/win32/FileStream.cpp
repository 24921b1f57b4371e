#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Exceptions.h"
#include "platform/io/Stream.h"
#include "platform/io/win32/WideText.h"

namespace talvo {

// On Windows the stream keeps a C runtime descriptor over a handle from
// CreateFileW, so names reach the system as UTF-16 and any file name works.

namespace {

std::string Reason(DWORD error) { return SystemErrorText(error); }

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
  const DWORD access = mode == Mode::OpenRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == Mode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
  // Other programs may read, write and delete the file meanwhile, as on Linux.
  const HANDLE handle = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailOpen(path, mode, ::GetLastError());
  // Only a file on a disk has a size and positions: a console, a pipe or a
  // device (NUL, COM1, a named pipe) would block, never end, or ignore a
  // truncation.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    const std::string reason = "Not a regular file";
    if (mode == Mode::Create) throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
  }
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
  if (!::SetFilePointerEx(OsHandle(fd_), distance, &position, method))
    throw EStreamError("Seek error: " + Reason(::GetLastError()));
  return position.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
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

}  // namespace talvo
