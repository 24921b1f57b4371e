#pragma once
// Console control events sent the way a user's keys send them: from inside
// the console the receiving process runs in. The test starts a helper (this
// program again, see HelperProcess.h) that owns a new console and starts the
// process under test in it; when told, the helper sends the event (Ctrl+C to
// the console's processes, Ctrl+Break to the process's own group, or closes
// the console's window) and reports what became of the process.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/win32/HelperProcess.h"

namespace talvo::test {

enum class ConsoleEvent { CtrlC, CtrlBreak, Close };

const char* ConsoleEventName(ConsoleEvent event);

// The role the process in the console has when it is this test program.
inline constexpr const wchar_t* kInConsoleRole = L"in-console";

struct ConsoleEventOutcome {
  enum class Kind {
    Ended,            // the process ended; detail: its exit code
    NotSent,          // the console refused the event; detail: the system error
    NoWindowToClose,  // the console has no window (no display)
    StillRunning,     // the process outlived the event by 20 seconds
  };
  Kind kind;
  DWORD detail = 0;
};

class ProcessInItsOwnConsole {
 public:
  // command: the process's command line; empty for this program in the role
  // kInConsoleRole, with path as its path. Markers go beside path.
  ProcessInItsOwnConsole(ConsoleEvent event, const std::wstring& command, const std::filesystem::path& path);
  // Ends the process if it still runs, and the helper after it.
  ~ProcessInItsOwnConsole();
  ProcessInItsOwnConsole(const ProcessInItsOwnConsole&) = delete;
  ProcessInItsOwnConsole& operator=(const ProcessInItsOwnConsole&) = delete;

  // Whether the process runs in its console (waits for it to start).
  bool Started();
  // Why Started() answered false.
  const std::string& WhyNotStarted() const { return whyNotStarted_; }
  // Sends the event; waits up to 20 seconds for the process to end.
  ConsoleEventOutcome SendEventAndWait();

 private:
  // The process's exit code, or STILL_ACTIVE when it did not end within limit.
  DWORD WaitForExit(std::chrono::milliseconds limit);

  std::filesystem::path path_;
  std::optional<HelperProcess> owner_;
  HANDLE process_ = nullptr;
  std::string whyNotStarted_;
};

// The helper's side: owns the console; false when role is not a console role.
bool ActOutConsoleOwner(const HelperRole& role);

}  // namespace talvo::test
