#include "support/RunProgram.h"

#include <windows.h>

#include <cwctype>
#include <memory>
#include <stdexcept>

#include "platform/io/Utf8Path.h"
#include "platform/io/win32/WideText.h"
#include "support/TestSupport.h"
#include "support/win32/CommandLineQuoting.h"

namespace talvo::test {
namespace {

struct CloseHandleOnce {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, CloseHandleOnce>;

OwnedHandle Owned(HANDLE handle) { return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

struct FreeEnvironment {
  void operator()(wchar_t* block) const { ::FreeEnvironmentStringsW(block); }
};

// A file the child inherits as one of its standard handles.
OwnedHandle InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  OwnedHandle file = Owned(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot open " + Utf8FromPath(path) + ": " + SystemErrorText(::GetLastError()));
  return file;
}

// What the child wrote through its copy of the handle, from the start: the
// two handles share one file position.
std::string WrittenThrough(HANDLE file) {
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string text;
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) text.append(buffer, count);
  return text;
}

bool SameName(std::wstring_view variable, const std::wstring& name) {
  if (variable.size() <= name.size() || variable[name.size()] != L'=') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::towupper(variable[i]) != std::towupper(name[i])) return false;
  return true;
}

// The caller's environment block with each addition replacing a variable of
// its name (names are case-blind on Windows).
std::wstring EnvironmentBlock(const EnvironmentAdditions& additions) {
  std::vector<std::wstring> names;
  for (const auto& addition : additions) names.push_back(WideFromUtf8(addition.first));
  std::wstring block;
  const std::unique_ptr<wchar_t, FreeEnvironment> current(::GetEnvironmentStringsW());
  for (const wchar_t* entry = current.get(); entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
    bool replaced = false;
    for (const auto& name : names) replaced = replaced || SameName(entry, name);
    if (!replaced) block.append(entry).push_back(L'\0');
  }
  for (const auto& [name, value] : additions) block.append(WideFromUtf8(name + "=" + value)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentAdditions& additions) {
  // Files rather than pipes: a process the program leaves running (such as
  // one of wine's services) may inherit a pipe and hold it open for ever,
  // while a file is simply read once the program has ended.
  const ScratchDir dir;
  const OwnedHandle input = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const OwnedHandle output = InheritableFile(dir.Path() / "stdout", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  const OwnedHandle errors = InheritableFile(dir.Path() / "stderr", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);

  std::vector<std::wstring> wideArguments;
  for (const auto& argument : arguments) wideArguments.push_back(WideFromUtf8(argument));
  std::wstring line = CommandLine(std::filesystem::path(program).make_preferred().wstring(), wideArguments);
  std::wstring environment = EnvironmentBlock(additions);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        nullptr, &startup, &started))
    throw std::runtime_error("cannot start " + Utf8FromPath(program) + ": " + SystemErrorText(::GetLastError()));
  const OwnedHandle process(started.hProcess);
  const OwnedHandle thread(started.hThread);

  // Exit codes from 0xC0000000 on are the system's status for a process
  // ended by an exception or by another process. A Linux program that wine
  // starts gives a handle that can be neither waited on nor asked (see
  // HostProgram.h).
  DWORD code = 0;
  const bool ended = ::WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process.get(), &code) != 0;
  ProgramRun run;
  run.Status = !ended || code >= 0xC0000000u ? -1 : static_cast<int>(code);
  run.Output = WrittenThrough(output.get());
  run.Errors = WrittenThrough(errors.get());
  return run;
}

std::string NativeLineEnds(std::string_view text) {
  std::string native;
  for (const char c : text) {
    if (c == '\n') native.push_back('\r');
    native.push_back(c);
  }
  return native;
}

}  // namespace talvo::test
