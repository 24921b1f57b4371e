#pragma once
#include <string>
#include <vector>

namespace talvo::win32 {

// The program's arguments after its own name, from the wide command line, as
// UTF-8.
std::vector<std::string> ProgramArguments();

}  // namespace talvo::win32
