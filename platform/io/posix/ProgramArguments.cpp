/*
 * Returns the arguments after the program name as strings, or none when argc is at most 1.
 */
#include "platform/io/ProgramArguments.h"

namespace talvo {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace talvo
