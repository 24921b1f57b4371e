#pragma once
#include <string>

namespace talvo {

// The running program's own file as an absolute UTF-8 path, or "" when the
// system does not tell.
std::string ExecutablePath();

}  // namespace talvo
