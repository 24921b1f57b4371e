#include "platform/TemporaryFileRegistry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/io/win32/TemporaryFiles.h"

namespace talvo {
namespace {

class Registry {
 public:
  static Registry& Instance() {
    static Registry registry;
    return registry;
  }

  void Add(const std::wstring& path) {
    std::unique_lock lock(mutex_);
    // The process is ending: nothing new may be created.
    while (ending_) {
      lock.unlock();
      ::Sleep(INFINITE);
    }
    paths_.push_back(path);
  }

  void Remove(const std::wstring& path) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(paths_.begin(), paths_.end(), path);
    if (found != paths_.end()) paths_.erase(found);
  }

  void DeleteAll() {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    for (const auto& path : paths_) ::DeleteFileW(path.c_str());
    paths_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> paths_;
  bool ending_ = false;
};

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RemoveTemporaryFilesForExit();
      break;
    default:
      break;
  }
  // The next handler, in the end the system's, ends the process.
  return FALSE;
}

}  // namespace

std::string TemporaryFileName(std::uint32_t number) {
  char name[kTemporaryNameLength + 1];
  std::snprintf(name, sizeof name, ".talvo-%08x.tmp", static_cast<unsigned>(number));
  return name;
}

RegisteredTemporaryFile::RegisteredTemporaryFile(std::wstring path) : path_(std::move(path)) {
  Registry::Instance().Add(path_);
}

RegisteredTemporaryFile::~RegisteredTemporaryFile() { Registry::Instance().Remove(path_); }

void RemoveTemporaryFilesForExit() { Registry::Instance().DeleteAll(); }

void RemoveTemporaryFilesOnTermination() {
  // A process started with Ctrl+C disabled keeps it disabled: the system
  // then delivers no CTRL_C_EVENT to any handler.
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// Windows has no file-size limit signal: a write past a quota already fails
// with an error.
void IgnoreFileSizeLimitSignal() {}

}  // namespace talvo
