#pragma once
#include <string>

namespace talvo {

// The running program's own file (from /proc/self/exe).
std::string ExecutablePath();

}  // namespace talvo
