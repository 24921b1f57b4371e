#include "platform/io/ProgramFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace talvo {
namespace {

// Top-level folders of installed programs (by the package manager or an
// administrator). A program there keeps its settings in the user's folder
// even when its own folder can be written, as it can by root.
constexpr std::array<std::string_view, 4> kSystemProgramRoots = {"usr", "opt", "bin", "sbin"};

// The user's home folder: HOME when it names one, else the account's entry
// in the password database (HOME is unset under some service managers and
// cron set-ups); empty when neither knows.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return HomeFolder() + "/.config";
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
