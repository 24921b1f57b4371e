#pragma once
// Where a program may keep its settings: its own folder, or the user's
// settings folder when its own is an installed program's or read-only.
#include <filesystem>

namespace talvo {

// The user's folder for program settings: $XDG_CONFIG_HOME (or ~/.config) on
// Linux, %APPDATA% on Windows.
std::filesystem::path UserConfigFolder();

// Whether folder lies where the system's installed programs live: /usr, /opt,
// /bin or /sbin on Linux (symbolic links resolved); the Windows folder or a
// Program Files folder on Windows.
bool IsSystemProgramFolder(const std::filesystem::path& folder);

// Whether this process may create files in folder.
bool FolderIsWritable(const std::filesystem::path& folder);

}  // namespace talvo
