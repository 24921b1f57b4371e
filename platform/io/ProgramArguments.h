#pragma once
#include <string>
#include <vector>

namespace talvo {

// The program's arguments after its own name, as UTF-8. argc and argv are
// main's: on Linux they are the arguments as given. On Windows main's argv is
// in the ANSI code page, which loses every character outside it (most
// Japanese names under code page 1252, some under 932), so the wide command
// line is read instead and argv is not used.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace talvo
