#pragma once
// The Linux machine's own programs (pngcheck, ImageMagick) as independent
// judges of the files the tests write. A Linux test program starts them
// directly; a Windows test program reaches them only under wine, which runs
// Linux programs and shows the host's files as drive Z:.
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace talvo::test {

// Why this system cannot start the host's programs; "" when it can.
std::string HostProgramsUnavailable();

// Whether the host has the program (a Linux path such as /usr/bin/pngcheck).
bool HostProgramInstalled(const std::string& program);

// A file as the host's programs name it: a path of the Linux file system.
std::string HostPath(const std::filesystem::path& path);

// One word for the host's shell, whatever it holds.
inline std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Runs the host's program (a Linux path such as /usr/bin/pngcheck) with the
// arguments, file names among them given by HostPath, and waits for its end.
// Throws std::runtime_error when it cannot be run.
ProgramRun RunHostProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace talvo::test
