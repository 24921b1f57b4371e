#include "platform/io/ProgramFolders.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace talvo {
namespace {

// Top-level folders of installed programs (by the package manager or an
// administrator). A program there keeps its settings in the user's folder
// even when its own folder can be written, as it can by root.
constexpr std::array<std::string_view, 4> kSystemProgramRoots = {"usr", "opt", "bin", "sbin"};

}  // namespace

std::filesystem::path UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

bool IsSystemProgramFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return false;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) return false;
  const std::filesystem::path relative = resolved.relative_path();
  if (relative.empty()) return false;
  return std::ranges::find(kSystemProgramRoots, relative.begin()->string()) != kSystemProgramRoots.end();
}

bool FolderIsWritable(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace talvo
