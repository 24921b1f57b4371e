/*
 * POSIX behaviour: nothing is unavailable, a program is installed when its path exists, paths pass
 * unchanged, and runs go through RunProgram.
 */
#include "support/HostProgram.h"

namespace talvo::test {

std::string HostProgramsUnavailable() { return {}; }

bool HostProgramInstalled(const std::string& program) { return std::filesystem::exists(program); }

std::string HostPath(const std::filesystem::path& path) { return path.string(); }

ProgramRun RunHostProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return RunProgram(program, arguments);
}

}  // namespace talvo::test
