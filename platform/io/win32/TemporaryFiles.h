#pragma once
// The temporary files being written right now, so that the end of the
// process by a console event (Ctrl+C, Ctrl+Break, the console closing, the
// user logging off, the system shutting down) removes them first.
//
// Windows runs a console control handler on a thread of its own, so the
// registry is an ordinary list under a mutex. Once removal has begun no new
// file may be registered: a thread that tries waits for the process to end.
#include <string>

namespace talvo {

class RegisteredTemporaryFile {
 public:
  // Register path before creating the file there.
  explicit RegisteredTemporaryFile(std::wstring path);
  ~RegisteredTemporaryFile();
  RegisteredTemporaryFile(const RegisteredTemporaryFile&) = delete;
  RegisteredTemporaryFile& operator=(const RegisteredTemporaryFile&) = delete;

  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// Deletes every registered file (a file still open is deleted when its last
// handle closes, so files are opened with FILE_SHARE_DELETE) and refuses new
// registrations from then on. For a window's WM_ENDSESSION and the console
// control handler.
void RemoveTemporaryFilesForExit();

}  // namespace talvo
