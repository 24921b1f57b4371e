/*
 * Starts this test program again as a helper and trades with it what a test needs. A role and a
 * path go out through two environment variables that the child inherits; they are set only while a
 * start is under way. The helper's answer comes back as a small file that the test polls for. A
 * helper is started either directly with CreateProcessW, retried on failure, or under wine through
 * the Linux shell with a file-size limit. In that second case no handle is kept, and the result
 * file is the only way to learn the helper's end.
 */
#include "support/win32/HelperProcess.h"

#include <cstdint>
#include <fstream>
#include <thread>

#include "support/HostProgram.h"

namespace talvo::test {
namespace {

constexpr const wchar_t* kRoleVariable = L"TALVO_TEST_HELPER_ROLE";
constexpr const wchar_t* kPathVariable = L"TALVO_TEST_HELPER_PATH";
constexpr const wchar_t* kHelperFilter = L"--gtest_filter=HelperRole.Run";
constexpr std::chrono::milliseconds kPollInterval{10};
constexpr int kStartAttempts = 5;
constexpr std::chrono::milliseconds kStartRetryPause{200};

// GetModuleFileNameW answers the count of characters copied, so the resize trims the
// 32768-character buffer down to the path; a failure answers 0 and gives an empty path.
std::wstring ThisProgram() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// A variable that is not set answers 0, so the value comes back empty; CurrentHelperRole reads an
// empty role name as no role at all.
std::wstring Variable(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

// Sets the role for the processes started while it lives; this process
// itself never acts on it.
class RoleEnvironment {
 public:
  RoleEnvironment(const std::wstring& role, const std::filesystem::path& path) { PassRoleToChildren(role, path); }
  // Clearing on destruction keeps the role from reaching any process this one starts later.
  ~RoleEnvironment() { PassRoleToChildren({}, {}); }
  RoleEnvironment(const RoleEnvironment&) = delete;
  RoleEnvironment& operator=(const RoleEnvironment&) = delete;
};

}  // namespace

std::optional<HelperRole> CurrentHelperRole() {
  const std::wstring name = Variable(kRoleVariable);
  if (name.empty()) return std::nullopt;
  return HelperRole{name, std::filesystem::path(Variable(kPathVariable))};
}

// Passing null to SetEnvironmentVariableW deletes the variable, so an empty role removes both the
// name and the path.
void PassRoleToChildren(const std::wstring& role, const std::filesystem::path& path) {
  ::SetEnvironmentVariableW(kRoleVariable, role.empty() ? nullptr : role.c_str());
  ::SetEnvironmentVariableW(kPathVariable, role.empty() ? nullptr : path.wstring().c_str());
}

HelperProcess::HelperProcess(const std::wstring& role, const std::filesystem::path& path, DWORD creationFlags) {
  const std::wstring self = ThisProgram();
  std::wstring command = L"\"" + self + L"\" " + kHelperFilter;
  // The role sits in this process's environment only while this constructor runs; CreateProcessW
  // gets no environment block, so the child inherits the variables as they stand.
  const RoleEnvironment environment(role, path);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Under wine on a busy machine, a start with a console of its own now and
  // then fails at once and works when tried again.
  for (int attempt = 0; attempt < kStartAttempts && !started_; ++attempt) {
    // At most five attempts, 200 ms apart; startError_ keeps the error of the last failed one.
    if (attempt > 0) std::this_thread::sleep_for(kStartRetryPause);
    started_ = ::CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                                &startup, &process_) != 0;
    if (!started_) startError_ = ::GetLastError();
  }
}

HelperProcess::~HelperProcess() {
  if (!started_) return;
  // A zero-length wait times out only while the helper still runs; it is then ended with exit code
  // 1 before its handles are closed.
  if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 1);
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

DWORD HelperProcess::WaitForExit(std::chrono::milliseconds limit) {
  // A timeout and a failed wait both answer STILL_ACTIVE, which callers read as not ended in time.
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

bool RunsUnderWine() { return HostProgramsUnavailable().empty(); }

bool StartHelperWithFileSizeLimit(const std::wstring& role, const std::filesystem::path& path,
                                  std::uintmax_t limitBytes) {
  const std::wstring loader = Variable(L"WINELOADER");
  // Without wine's export or WINELOADER there is no shell to set the limit, so nothing starts.
  if (!RunsUnderWine() || loader.empty()) return false;
  // ulimit -f takes 512-byte blocks and the division rounds down: 1048576 bytes give 2048 blocks,
  // 1000 bytes give 1. Ignoring XFSZ makes an oversized write fail instead of killing the helper,
  // and exec lets the wine loader replace the shell.
  const std::string self = HostPath(ThisProgram());
  // The shell's ulimit counts blocks of 512 bytes.
  const std::string script = "trap '' XFSZ; ulimit -f " + std::to_string(limitBytes / 512) + " && exec " +
                             ShellWord(std::filesystem::path(loader).string()) + " " + ShellWord(self) +
                             " --gtest_filter=HelperRole.Run";
  // Wine splits a Linux program's command line by the Windows rules, where
  // double quotes group; the script holds none.
  std::string command = "Z:\\usr\\bin\\sh -c \"" + script + "\"";
  const RoleEnvironment environment(role, path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Both handles are closed at once; the helper's end is learned only from its result file.
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

void WriteHelperResult(const std::filesystem::path& path, int result) {
  const std::filesystem::path file = path.wstring() + L".result";
  const std::filesystem::path partial = path.wstring() + L".result-partial";
  {
    // The inner scope closes the stream before the rename, so the file that appears under the
    // polled name already holds the whole number.
    std::ofstream out(partial);
    out << result;
  }
  // Whole or not at all: the test polls for the file.
  std::filesystem::rename(partial, file);
}

std::optional<int> WaitForHelperResult(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const std::filesystem::path file = path.wstring() + L".result";
  if (!WaitForFile(file, limit)) return std::nullopt;
  int result = 0;
  std::ifstream in(file);
  // An empty or unparsable file also answers nothing.
  if (!(in >> result)) return std::nullopt;
  // Closed before removal so the remove is not refused over an open file; removing it means a
  // later wait on the same path sees only a new answer.
  in.close();
  std::filesystem::remove(file);
  return result;
}

bool WaitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  // Polls every 10 ms, so 15 seconds allow up to 1500 checks. The check after the loop still
  // catches a file that arrived during the last pause, and with a zero limit it is the only check.
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += kPollInterval) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::filesystem::exists(file);
}

}  // namespace talvo::test
