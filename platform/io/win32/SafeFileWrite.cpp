#include "platform/io/SafeFileWrite.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <random>

#include "platform/Exceptions.h"
#include "platform/io/TemporaryFileRegistry.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/TemporaryFiles.h"
#include "platform/io/win32/WideText.h"

namespace talvo {
namespace {

constexpr int kMaxNameAttempts = 64;
// Another program that has the target open without FILE_SHARE_DELETE (a
// viewer showing it, a virus scanner or an indexer looking at it) blocks the
// replacement. Scanners and indexers let go within moments, so the
// replacement is tried again for about half a second before it fails; a
// viewer that keeps the file open makes the write fail cleanly.
constexpr int kReplaceAttempts = 6;
constexpr DWORD kReplaceRetryMilliseconds = 100;

[[noreturn]] void FailCreate(const std::string& path, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + path + "\". " + reason);
}

// Whether the system reads target as a device (NUL, CON, COM1, and on most
// versions also "nul.jpg" in any folder) or a named pipe: its full path then
// lies in the device namespace.
bool NamesADevice(const std::wstring& target) {
  const DWORD length = ::GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(target.c_str(), length, full.data(), nullptr));
  return full.starts_with(L"\\\\.\\");
}

// The attributes a user sets on a file that its replacement keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Only a file on a disk is replaced, and only one that is not read-only by
// its attribute; anything else is refused before a byte is written. Answers
// the attributes the replacement keeps (none for a new file).
DWORD CheckReplaceable(const std::string& path, const std::wstring& target) {
  if (NamesADevice(target)) FailCreate(path, "Not a regular file");
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // nothing there to keep
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) FailCreate(path, "Is a directory");
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) FailCreate(path, SystemErrorText(ERROR_ACCESS_DENIED));
  return attributes & kKeptAttributes;
}

// The temporary file beside the target: created exclusively, registered for
// removal at a console event, deleted again unless it replaced the target.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& folder, const std::string& path) {
    std::random_device random;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
      const std::uint32_t number = random();
      registered_.emplace((folder / PathFromUtf8(TemporaryFileName(number))).wstring());
      // Sharing delete lets the console handler remove the file while it is
      // being written; it goes when the last handle closes.
      handle_ = ::CreateFileW(registered_->Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) return;
      const DWORD error = ::GetLastError();
      registered_.reset();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) FailCreate(path, SystemErrorText(error));
    }
    FailCreate(path, SystemErrorText(ERROR_FILE_EXISTS));
  }

  ~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!committed_ && registered_) ::DeleteFileW(registered_->Path().c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Hands the handle to a C runtime descriptor, which closes it.
  int TakeDescriptor(const std::string& path) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle_), _O_BINARY);
    if (fd < 0) FailCreate(path, SystemErrorText(ERROR_TOO_MANY_OPEN_FILES));
    handle_ = INVALID_HANDLE_VALUE;
    return fd;
  }

  // Gives the written file the attributes of the file it replaces.
  void KeepAttributes(const std::string& path, DWORD attributes) {
    if (attributes != 0 && !::SetFileAttributesW(registered_->Path().c_str(), attributes))
      FailCreate(path, SystemErrorText(::GetLastError()));
  }

  void ReplaceTarget(const std::string& path, const std::wstring& target) {
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
      if (attempt > 0) ::Sleep(kReplaceRetryMilliseconds);
      if (::MoveFileExW(registered_->Path().c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        committed_ = true;
        return;
      }
      error = ::GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
      // A target that became read-only meanwhile will not change its mind.
      const DWORD attributes = ::GetFileAttributesW(target.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) break;
    }
    FailCreate(path, SystemErrorText(error));
  }

 private:
  std::optional<RegisteredTemporaryFile> registered_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool committed_ = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(TStream&)>& writer) {
  const std::filesystem::path target = PathFromUtf8(path);
  const DWORD keptAttributes = CheckReplaceable(path, target.wstring());
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  TemporaryFile temporary(folder, path);
  {
    TFileStream out(temporary.TakeDescriptor(path));
    writer(out);
    out.Sync();
  }
  temporary.KeepAttributes(path, keptAttributes);
  temporary.ReplaceTarget(path, target.wstring());
}

}  // namespace talvo
