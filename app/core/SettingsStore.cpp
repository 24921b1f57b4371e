/*
 * Finds where the INI file lives, fills the settings record from it and writes the record back.
 * Loading never fails: an unreadable file reads as empty, each missing key takes the
 * default-constructed record's value, and numeric choices are clamped into range. Saving opens the
 * existing file so that keys it does not write survive, makes the folder, rewrites every key and
 * reports any Exception as false.
 */
#include "app/core/SettingsStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/core/FileNames.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/io/ProgramFolders.h"
#include "platform/io/Utf8Path.h"

namespace talvo {
namespace {

constexpr const char* kIniExtension = ".ini";
constexpr const char* kConfigFolderName = "talvo-image-tool";
constexpr const char* kConfigFileName = "talvo-image-tool.ini";

// Sections and keys of the INI file.
constexpr const char* kBasic = "basic";
constexpr const char* kColors = "colors";
constexpr const char* kWindow = "window";
constexpr const char* kFont = "font";
constexpr const char* kPosition = "position";
constexpr const char* kSave = "save";
constexpr const char* kRestoreKey = "Position";
constexpr const char* kBackColorKey = "back_color";
constexpr const char* kWordColorKey = "word_color";
constexpr const char* kBackTransKey = "back_trans";
constexpr const char* kTopKey = "top";
constexpr const char* kLeftKey = "left";
constexpr const char* kNameKey = "name";
constexpr const char* kFormatKey = "format";
constexpr const char* kQualityKey = "imagequality";

// The format range is 0..1. The quality range 1..10 keeps the PNG level (10 - quality) within
// 0..9.
constexpr std::int32_t kMinFormat = 0;
constexpr std::int32_t kMaxFormat = 1;
constexpr std::int32_t kMinQuality = 1;
constexpr std::int32_t kMaxQuality = 10;

// An unreadable file reads like a missing one.
TIniFile OpenOrEmpty(const std::string& path) {
  try {
    // An Exception from the constructor falls through to an empty file, so each read below returns
    // its default.
    return TIniFile(path);
  } catch (const Exception&) {
    return TIniFile();
  }
}

// The settings folder comes into being with the first file written to it.
// Any failure shows when the file itself cannot be created there.
void CreateFolderOf(const std::string& path) {
  const std::filesystem::path folder = PathFromUtf8(path).parent_path();
  std::error_code error;
  // A bare file name has an empty parent, so nothing is made. Errors go to error instead of being
  // thrown; a folder that cannot be made shows up later as a failed save.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
}

}  // namespace

std::string IniPathForExecutable(const std::string& exePath) {
  const std::filesystem::path exe = PathFromUtf8(exePath);
  // A path with no folder part, such as a bare program name, is judged by the current folder.
  const std::filesystem::path folder = exe.has_parent_path() ? exe.parent_path() : std::filesystem::path(".");
  // Both tests must pass for the INI file to sit beside the program, with the program's extension
  // replaced by .ini.
  if (!IsSystemProgramFolder(folder) && FolderIsWritable(folder)) return ChangeFileExt(exePath, kIniExtension);

  // Otherwise the per-user configuration folder is used.
  return Utf8FromPath(UserConfigFolder() / kConfigFolderName / kConfigFileName);
}

std::optional<WindowPosition> LoadSettings(const std::string& iniPath, KirrunSetting& setting) {
  // A default-constructed record supplies the fallback for each key, so a missing or unreadable
  // file gives exactly the defaults.
  const KirrunSetting defaults;
  const TIniFile ini = OpenOrEmpty(iniPath);

  setting.restore_window = ini.ReadBool(kBasic, kRestoreKey, defaults.restore_window);
  setting.back_color = ini.ReadInteger(kColors, kBackColorKey, defaults.back_color);
  setting.word_color = ini.ReadInteger(kColors, kWordColorKey, defaults.word_color);
  setting.back_trans = ini.ReadBool(kColors, kBackTransKey, defaults.back_trans);
  setting.font_name = ini.ReadString(kFont, kNameKey, defaults.font_name);
  setting.corner_top = ini.ReadBool(kPosition, kTopKey, defaults.corner_top);
  setting.corner_left = ini.ReadBool(kPosition, kLeftKey, defaults.corner_left);
  // Out-of-range stored values are pulled to the nearest end: format 5 reads as 1, quality 0 as 1,
  // quality 42 as 10.
  setting.format = std::clamp(ini.ReadInteger(kSave, kFormatKey, defaults.format), kMinFormat, kMaxFormat);
  setting.imagequality =
      std::clamp(ini.ReadInteger(kSave, kQualityKey, defaults.imagequality), kMinQuality, kMaxQuality);

  // When restoring is off the window keys are not read at all.
  if (!setting.restore_window) return std::nullopt;
  WindowPosition position;
  // Missing window keys give 0 rather than kDesignedWindowPosition.
  position.top = ini.ReadInteger(kWindow, kTopKey, 0);
  position.left = ini.ReadInteger(kWindow, kLeftKey, 0);
  return position;
}

bool SaveSettings(const std::string& iniPath, const KirrunSetting& setting, WindowPosition current) {
  try {
    // The file is opened with its current contents before its folder is made. An Exception from
    // any step up to UpdateFile is caught below, and the result is then false.
    TIniFile ini(iniPath);
    CreateFolderOf(iniPath);
    ini.WriteBool(kBasic, kRestoreKey, setting.restore_window);
    ini.WriteInteger(kColors, kBackColorKey, setting.back_color);
    ini.WriteInteger(kColors, kWordColorKey, setting.word_color);
    ini.WriteBool(kColors, kBackTransKey, setting.back_trans);
    // The window position is written whatever restore_window says, so turning restoring back on
    // later finds the last position.
    ini.WriteInteger(kWindow, kTopKey, current.top);
    ini.WriteInteger(kWindow, kLeftKey, current.left);
    ini.WriteString(kFont, kNameKey, setting.font_name);
    ini.WriteBool(kPosition, kTopKey, setting.corner_top);
    ini.WriteBool(kPosition, kLeftKey, setting.corner_left);
    ini.WriteInteger(kSave, kFormatKey, setting.format);
    ini.WriteInteger(kSave, kQualityKey, setting.imagequality);
    ini.UpdateFile();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace talvo
