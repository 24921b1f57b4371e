/*
 * Delivers a console event to a process that has a console to itself. The test starts a copy of
 * this program as the console's owner with CREATE_NEW_CONSOLE. The owner starts the target (the
 * command in kCommandVariable, or else this program in the in-console role), writes its id beside
 * path with suffix .process, and waits for .send. It then raises the event and writes the outcome
 * to path. ProcessInItsOwnConsole drives the test side in order: constructor, Started,
 * SendEventAndWait.
 */
#include "support/win32/ConsoleEvents.h"

#include <chrono>
#include <optional>

namespace talvo::test {
namespace {

using namespace std::chrono_literals;

// Set only while the owner is created, so the owner inherits it and later children of the test do
// not.
constexpr const wchar_t* kCommandVariable = L"TALVO_TEST_CONSOLE_COMMAND";
constexpr std::chrono::milliseconds kEndLimit = 20s;

// What the owner reports once the event is sent.
enum OwnerResult { kEnded = 0, kStillRunning = 1, kNoWindow = 2, kNotSentBase = 1000 };

struct EventRole {
  ConsoleEvent event;
  const wchar_t* role;
};
constexpr EventRole kEventRoles[] = {{ConsoleEvent::CtrlC, L"console-ctrl-c"},
                                     {ConsoleEvent::CtrlBreak, L"console-ctrl-break"},
                                     {ConsoleEvent::Close, L"console-close"}};

const wchar_t* RoleOf(ConsoleEvent event) {
  for (const EventRole& e : kEventRoles)
    if (e.event == event) return e.role;
  return L"";
}

std::optional<ConsoleEvent> EventOf(const std::wstring& role) {
  for (const EventRole& e : kEventRoles)
    if (role == e.role) return e.event;
  return std::nullopt;
}

// Appends to the whole name: out.txt gives out.txt.process, and the extension is not replaced.
std::filesystem::path Beside(const std::filesystem::path& path, const wchar_t* suffix) {
  return path.wstring() + suffix;
}

// A process started from a command line, ended with the object if it still runs.
class StartedProcess {
 public:
  // CreateProcessW may write into the command buffer, so it gets a modifiable copy.
  StartedProcess(std::wstring command, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                                &process_) != 0;
  }
  ~StartedProcess() {
    if (!started_) return;
    // The process is terminated only if a zero-length wait shows it still running.
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 1);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  bool Ended(std::chrono::milliseconds limit) const {
    return ::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

std::wstring ThisProgramAsHelper() {
  std::wstring self(32768, L'\0');
  // The buffer is cut to the length GetModuleFileNameW reports; the filter makes the copy run only
  // the HelperRole.Run test.
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return L"\"" + self + L"\" --gtest_filter=HelperRole.Run";
}

// The owner survives the events it sends to its own console.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

}  // namespace

const char* ConsoleEventName(ConsoleEvent event) {
  switch (event) {
    case ConsoleEvent::CtrlC:
      return "Ctrl+C";
    case ConsoleEvent::CtrlBreak:
      return "Ctrl+Break";
    case ConsoleEvent::Close:
      return "the console closing";
  }
  return "";
}

// The variable is set only around the owner's creation; an empty command removes it, so the owner
// falls back to this program.
ProcessInItsOwnConsole::ProcessInItsOwnConsole(ConsoleEvent event, const std::wstring& command,
                                               const std::filesystem::path& path)
    : path_(path) {
  ::SetEnvironmentVariableW(kCommandVariable, command.empty() ? nullptr : command.c_str());
  owner_.emplace(RoleOf(event), path, CREATE_NEW_CONSOLE);
  ::SetEnvironmentVariableW(kCommandVariable, nullptr);
}

ProcessInItsOwnConsole::~ProcessInItsOwnConsole() {
  if (process_ != nullptr) {
    if (WaitForExit(0ms) == STILL_ACTIVE) {
      ::TerminateProcess(process_, 1);
      WaitForExit(5s);
    }
    ::CloseHandle(process_);
  }
  // The helper reports once the process has ended, then ends itself.
  owner_->WaitForExit(5s);
}

DWORD ProcessInItsOwnConsole::WaitForExit(std::chrono::milliseconds limit) {
  if (::WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return code;
}

// Must succeed before SendEventAndWait, which waits on process_; the reason for a failure is kept
// in whyNotStarted_.
bool ProcessInItsOwnConsole::Started() {
  if (!owner_->Started()) {
    whyNotStarted_ = "the console's owner did not start: error " + std::to_string(owner_->StartError());
    return false;
  }
  const std::optional<int> id = WaitForHelperResult(Beside(path_, L".process"));
  if (!id) {
    whyNotStarted_ = "the console's owner did not start the process in time";
    return false;
  }
  // SYNCHRONIZE allows waiting, the query right allows reading the exit code, and
  // PROCESS_TERMINATE serves the destructor.
  process_ = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                           static_cast<DWORD>(*id));
  if (process_ == nullptr)
    whyNotStarted_ = "the process could not be opened: error " + std::to_string(::GetLastError());
  return process_ != nullptr;
}

ConsoleEventOutcome ProcessInItsOwnConsole::SendEventAndWait() {
  WriteHelperResult(Beside(path_, L".send"), 0);
  const DWORD code = WaitForExit(kEndLimit);
  const bool ended = code != STILL_ACTIVE;
  // The owner may be gone with its console (closing it ends the processes in it).
  const std::optional<int> result = WaitForHelperResult(path_, ended ? 3s : 0s);
  // The owner's report is checked first: 1005 means the event was not sent, with error 5, and
  // kNoWindow means there was no console window. Only after that does the target's own state
  // count.
  if (result && *result >= kNotSentBase)
    return {ConsoleEventOutcome::Kind::NotSent, static_cast<DWORD>(*result - kNotSentBase)};
  if (result == kNoWindow) return {ConsoleEventOutcome::Kind::NoWindowToClose};
  if (!ended) return {ConsoleEventOutcome::Kind::StillRunning};
  return {ConsoleEventOutcome::Kind::Ended, code};
}

bool ActOutConsoleOwner(const HelperRole& role) {
  const std::optional<ConsoleEvent> event = EventOf(role.name);
  // Roles other than the three event roles are left to other handlers.
  if (!event) return false;
  ::SetConsoleCtrlHandler(KeepRunning, TRUE);
  std::wstring command(32768, L'\0');
  command.resize(::GetEnvironmentVariableW(kCommandVariable, command.data(), static_cast<DWORD>(command.size())));
  // When no command is given, this program runs in the in-console role, which is passed on to
  // children.
  if (command.empty()) {
    command = ThisProgramAsHelper();
    PassRoleToChildren(kInConsoleRole, role.path);
  }
  // Ctrl+Break goes to one process group, Ctrl+C to the console's own.
  const StartedProcess process(command, *event == ConsoleEvent::CtrlBreak ? CREATE_NEW_PROCESS_GROUP : 0);
  // With no .process report, Started on the test side times out and fails.
  if (!process.Started()) return true;
  WriteHelperResult(Beside(role.path, L".process"), static_cast<int>(process.Id()));
  // The event is raised only after the test side has opened the process and asked for it.
  if (!WaitForHelperResult(Beside(role.path, L".send"), 120s)) return true;
  BOOL sent = FALSE;
  switch (*event) {
    case ConsoleEvent::CtrlC:
      // Group 0 is every process attached to this console, the owner included.
      sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      break;
    case ConsoleEvent::CtrlBreak:
      // CREATE_NEW_PROCESS_GROUP made the target a group leader, so its id names its group.
      sent = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.Id());
      break;
    case ConsoleEvent::Close:
      if (const HWND window = ::GetConsoleWindow()) {
        sent = ::PostMessageW(window, WM_CLOSE, 0, 0);
        break;
      }
      WriteHelperResult(role.path, kNoWindow);
      return true;
  }
  if (!sent) {
    WriteHelperResult(role.path, kNotSentBase + static_cast<int>(::GetLastError()));
    return true;
  }
  // Reports whether the target ended within 20 s of the event.
  WriteHelperResult(role.path, process.Ended(kEndLimit) ? kEnded : kStillRunning);
  return true;
}

}  // namespace talvo::test
