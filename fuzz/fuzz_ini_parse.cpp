// Fuzz target: the INI parser and the settings load and save on top of it.
// The input is the file's text. The text the parser writes back must parse to
// itself, and settings loaded from any file must save and load back unchanged.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/core/SettingsStore.h"
#include "fuzz/FuzzCheck.h"
#include "platform/io/IniFile.h"

namespace {

using talvo::fuzz::Require;

// A folder of this process's own under the temporary folder, removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() : path_(std::filesystem::temp_directory_path() / ("talvo-fuzz-ini-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  Require(static_cast<bool>(out), "cannot write the scratch INI file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string path = folder.File("fuzz.ini");

  WriteText(path, input);
  const std::string text = talvo::TIniFile(path).Text();
  WriteText(path, text);
  Require(talvo::TIniFile(path).Text() == text, "the written INI text does not read back as itself");

  WriteText(path, input);
  talvo::KirrunSetting loaded;
  const auto position = talvo::LoadSettings(path, loaded);
  Require(talvo::SaveSettings(path, loaded, position.value_or(talvo::kDesignedWindowPosition)),
          "saving the loaded settings failed");
  talvo::KirrunSetting reloaded;
  const auto positionAgain = talvo::LoadSettings(path, reloaded);
  Require(reloaded == loaded, "settings changed by a save and load");
  Require(positionAgain.has_value() == position.has_value(), "window restore changed by a save and load");
  if (position && positionAgain) Require(*positionAgain == *position, "window position changed by a save and load");

  (void)talvo::ParseIniInteger(input);
  return 0;
}
