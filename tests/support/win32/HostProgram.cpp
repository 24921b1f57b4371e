#include "support/HostProgram.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/io/Utf8Path.h"
#include "support/TestSupport.h"

namespace talvo::test {
namespace {

// Wine's own export: the Linux path of a Windows one, in memory of the
// process heap; absent on Windows itself.
using UnixFileNameFunction = char*(__cdecl*)(const wchar_t*);

UnixFileNameFunction UnixFileName() {
  return reinterpret_cast<UnixFileNameFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::string TextOf(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A Linux program started by wine runs on, but the handle wine gives for it
// cannot be waited on and tells no exit code: the shell that runs the program
// writes its status to a file last, and its appearance is the end.
constexpr auto kHostProgramLimit = std::chrono::seconds(120);

}  // namespace

std::string HostProgramsUnavailable() {
  return UnixFileName() == nullptr ? "the host's Linux programs can be started only under wine" : "";
}

// Wine shows the host's root folder as drive Z:.
bool HostProgramInstalled(const std::string& program) {
  return HostProgramsUnavailable().empty() && std::filesystem::exists(PathFromUtf8("Z:" + program));
}

std::string HostPath(const std::filesystem::path& path) {
  const UnixFileNameFunction unixFileName = UnixFileName();
  if (unixFileName == nullptr) throw std::runtime_error(HostProgramsUnavailable());
  char* name = unixFileName(std::filesystem::absolute(path).c_str());
  if (name == nullptr) throw std::runtime_error("no Linux path for " + Utf8FromPath(path));
  std::string result = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

ProgramRun RunHostProgram(const std::string& program, const std::vector<std::string>& arguments) {
  const ScratchDir dir;
  const auto output = dir / "stdout";
  const auto errors = dir / "stderr";
  const auto status = dir / "status";
  std::string command = ShellWord(program);
  for (const auto& argument : arguments) command += " " + ShellWord(argument);
  const std::string script = command + " </dev/null >" + ShellWord(HostPath(output)) + " 2>" +
                             ShellWord(HostPath(errors)) + "\necho $? >" + ShellWord(HostPath(dir / "status.new")) +
                             "\nmv " + ShellWord(HostPath(dir / "status.new")) + " " + ShellWord(HostPath(status)) +
                             "\n";
  WriteWholeFile(dir / "run.sh", std::vector<std::uint8_t>(script.begin(), script.end()));
  RunProgram("Z:/bin/sh", {HostPath(dir / "run.sh")});

  const auto deadline = std::chrono::steady_clock::now() + kHostProgramLimit;
  while (!std::filesystem::exists(status)) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(program + " did not end in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ProgramRun run;
  run.Status = std::stoi(TextOf(status));
  run.Output = TextOf(output);
  run.Errors = TextOf(errors);
  return run;
}

}  // namespace talvo::test
