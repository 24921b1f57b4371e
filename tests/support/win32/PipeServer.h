#pragma once
// The server end of a named pipe (\\.\pipe\talvo-test-<number><suffix>),
// open while the object lives: a path that names no file on a disk.
#include <windows.h>

#include <random>
#include <string>

namespace talvo::test {

class PipeServer {
 public:
  explicit PipeServer(const std::wstring& suffix = {})
      : name_(L"\\\\.\\pipe\\talvo-test-" + std::to_wstring(std::random_device()()) + suffix) {
    handle_ =
        ::CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
  }
  ~PipeServer() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  bool Created() const { return handle_ != INVALID_HANDLE_VALUE; }
  const std::wstring& Name() const { return name_; }

 private:
  std::wstring name_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace talvo::test
