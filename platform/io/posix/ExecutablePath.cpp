/*
 * Reads the /proc/self/exe link to get the running program's path, or returns an empty string if
 * the link cannot be read.
 */
#include "platform/io/ExecutablePath.h"

#include <filesystem>
#include <system_error>

namespace talvo {

std::string ExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace talvo
