#pragma once
// Loading and saving the settings record in its INI file.
#include <optional>
#include <string>

#include "app/core/setting_common.h"

namespace talvo {

struct WindowPosition {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// The INI file's path for the program at exePath: beside it when its folder
// can be written and is not an installed program's folder (anything under
// /usr, /opt, /bin or /sbin, symbolic links resolved), else
// $XDG_CONFIG_HOME (or ~/.config)/talvo-image-tool/talvo-image-tool.ini.
// Nothing is created: the folder is made by SaveSettings when it writes.
std::string IniPathForExecutable(const std::string& exePath);

// Fills the record from the INI file (defaults for missing keys, values
// clamped); returns the window position to move to when restore_window is set.
std::optional<WindowPosition> LoadSettings(const std::string& iniPath, KirrunSetting& setting);

// Where a window opens when the saved position is not restored.
inline constexpr WindowPosition kDesignedWindowPosition{192, 107};

// Rewrites all eleven keys, keeping unknown keys and sections; the file is
// replaced atomically, and its folder is created when missing. Raises
// nothing: returns false when the file could not be read or written, and the
// old file is then left as it was.
bool SaveSettings(const std::string& iniPath, const KirrunSetting& setting, WindowPosition current);

}  // namespace talvo
