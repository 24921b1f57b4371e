#pragma once
// The running test program started again as a second process, in a helper
// role: for the cases about what lies between processes (a file another
// program holds open, a console event, a write that fails as on a full disk).
//
// The helper runs only the test named HelperRole.Run, which each program that
// uses helpers defines: it asks CurrentHelperRole() and acts out the role, or
// skips when the program runs as a test suite. The role and a path travel in
// the environment.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace talvo::test {

struct HelperRole {
  std::wstring name;
  std::filesystem::path path;
};

// The role this process was started in, or nothing when it runs as the suite.
std::optional<HelperRole> CurrentHelperRole();

// Gives the processes this one starts from now on the role (empty: none).
void PassRoleToChildren(const std::wstring& role, const std::filesystem::path& path);

class HelperProcess {
 public:
  // creationFlags as CreateProcessW takes them (CREATE_NEW_CONSOLE,
  // CREATE_NEW_PROCESS_GROUP).
  HelperProcess(const std::wstring& role, const std::filesystem::path& path, DWORD creationFlags = 0);
  // Ends the helper if it still runs.
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool Started() const { return started_; }
  // Why the last attempt to start failed (GetLastError), 0 once started.
  DWORD StartError() const { return started_ ? 0 : startError_; }
  DWORD Id() const { return process_.dwProcessId; }
  // The exit code, or STILL_ACTIVE when the helper did not end in time.
  DWORD WaitForExit(std::chrono::milliseconds limit);

 private:
  bool started_ = false;
  DWORD startError_ = 0;
  PROCESS_INFORMATION process_{};
};

// Starts the helper under wine through the Linux shell, with a file-size
// limit (ulimit -f, and SIGXFSZ ignored): a write that would make a file
// larger than limitBytes (a multiple of 512) fails as on a full disk.
// Answers false and starts nothing elsewhere: Windows has no such limit, and
// no disk quota can be set up without an administrator. Wine gives no handle
// that waits for such a helper; it reports through a file (see
// WriteHelperResult).
bool StartHelperWithFileSizeLimit(const std::wstring& role, const std::filesystem::path& path,
                                  std::uintmax_t limitBytes);

// Whether this program runs under wine; the reason to skip otherwise.
bool RunsUnderWine();

// A helper's answer: written to path + ".result" when its work is done.
void WriteHelperResult(const std::filesystem::path& path, int result);
// The answer of the helper given path, or nothing when none came in time.
std::optional<int> WaitForHelperResult(const std::filesystem::path& path,
                                       std::chrono::milliseconds limit = std::chrono::seconds(60));

// Whether file exists within limit (a helper's marker).
bool WaitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace talvo::test
