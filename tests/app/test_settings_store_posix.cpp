// The cases of test_settings_store.cpp that need Linux: a full disk made by
// the file-size limit, file modes and symbolic links, FIFOs, devices and
// sockets in place of the file, and the XDG settings folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "PipelineFixture.h"
#include "TestTextFile.h"
#include "app/core/SettingsStore.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

TEST(SaveSettingsTest, FailedWriteLeavesTheOldFileWhole) {
  ScratchDir dir;
  const auto path = dir / "a.ini";
  const std::string old = "[save]\r\nformat=1\r\nextra=" + std::string(200, 'x') + "\r\n";
  WriteText(path, old);
  // The new text is longer than 100 bytes, so writing it fails part-way.
  const int result = test::RunWithFileSizeLimit(
      100, [&] { return SaveSettings(path.string(), KirrunSetting{}, WindowPosition{}) ? 0 : 1; });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadText(path), old);
  EXPECT_EQ(test::FileNamesIn(dir.Path()).size(), 1u) << "a temporary file was left behind";
}

TEST(SaveSettingsTest, ALinkedFileIsWrittenThroughTheLinkAndAReadOnlyOneIsKept) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "conf");
  const auto real = dir / "conf" / "real.ini";
  WriteText(real, "[plugins]\r\nx=1\r\n");
  std::filesystem::create_symlink("conf/real.ini", dir / "a.ini");
  ASSERT_TRUE(SaveSettings((dir / "a.ini").string(), KirrunSetting{}, WindowPosition{}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.ini"));
  EXPECT_TRUE(ReadText(real).starts_with("[plugins]\r\nx=1\r\n\r\n[basic]\r\nPosition=1\r\n")) << ReadText(real);
  EXPECT_EQ(test::FileNamesIn(dir.Path()).size(), 2u);
  EXPECT_EQ(test::FileNamesIn(dir / "conf").size(), 1u);

  // Nobody may write it, root included.
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  const std::string before = ReadText(real);
  KirrunSetting changed;
  changed.format = 1;
  EXPECT_FALSE(SaveSettings((dir / "a.ini").string(), changed, WindowPosition{}));
  EXPECT_EQ(ReadText(real), before);
  EXPECT_EQ(test::FileNamesIn(dir / "conf").size(), 1u);
}

// A FIFO without a writer would block the start; a device would be renamed
// over at the close. Either is no settings file: defaults, never written.
TEST(SaveSettingsTest, AnIniFileThatIsNotARegularFileReadsAsDefaultsAndIsNeverWritten) {
  for (const test::NodeKind kind : test::kNodeKinds) {
    for (const bool throughLink : {false, true}) {
      ScratchDir dir;
      if (!test::MakeNode(kind, dir / "node")) continue;  // a device needs root
      if (throughLink) std::filesystem::create_symlink("node", dir / "a.ini");
      const auto iniPath = dir / (throughLink ? "a.ini" : "node");
      const std::vector<std::string> before = test::FileNamesIn(dir.Path());
      const int status = test::RunInChildWithTimeLimit(test::kBlockingCallLimitSeconds, [&] {
        KirrunSetting setting;
        setting.format = 1;
        const auto position = LoadSettings(iniPath.string(), setting);
        if (setting != KirrunSetting{} || position != WindowPosition{0, 0}) return 1;
        return SaveSettings(iniPath.string(), setting, WindowPosition{5, 6}) ? 2 : 0;
      });
      const std::string what = std::string(test::NodeKindName(kind)) + (throughLink ? " behind a link" : "");
      EXPECT_EQ(status, 0) << what << " (1: not defaults, 2: written, -1: blocked)";
      EXPECT_EQ(test::KindOfNode(dir / "node"), kind) << what;
      EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << what;
    }
  }
}

// Sets an environment variable for one scope.
// Sets a variable, or with no value unsets it, for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Finding and reading the settings creates nothing (a batch run never
// writes them); the folder appears with the first file written to it.
TEST(IniPathTest, UserConfigFolderWhenTheProgramFolderCannotBeWrittenMadeOnlyWhenWriting) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  const std::string exe = (dir / "plain" / "talvo-image-tool").string();
  struct Case {
    const char* what;
    const char* xdg;  // nullptr: XDG_CONFIG_HOME set to the scratch folder's xdg
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", nullptr, dir / "xdg" / "talvo-image-tool" / "talvo-image-tool.ini"},
      {"HOME", "", dir / "home" / ".config" / "talvo-image-tool" / "talvo-image-tool.ini"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg != nullptr ? std::string(c.xdg) : (dir / "xdg").string());
    ScopedEnv home("HOME", (dir / "home").string());
    const std::string iniPath = IniPathForExecutable(exe);
    EXPECT_EQ(iniPath, c.expected.string()) << c.what;
    KirrunSetting setting;
    LoadSettings(iniPath, setting);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"plain"}) << c.what << ": created on reading";

    ASSERT_TRUE(SaveSettings(iniPath, setting, WindowPosition{})) << c.what;
    EXPECT_TRUE(std::filesystem::is_regular_file(c.expected)) << c.what;
    std::filesystem::remove_all(dir / "xdg");
    std::filesystem::remove_all(dir / "home");
  }
}

// Without HOME (some service managers and cron set-ups), the settings go to
// the account's own home folder, never to a .config at the file system's root.
TEST(IniPathTest, WithoutHomeTheAccountsHomeFolderHoldsTheSettings) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  const std::string exe = (dir / "plain" / "talvo-image-tool").string();
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::filesystem::path expected =
      std::filesystem::path(account->pw_dir) / ".config" / "talvo-image-tool" / "talvo-image-tool.ini";
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVariable("HOME", home != nullptr ? std::optional<std::string>(home) : std::nullopt);
    EXPECT_EQ(IniPathForExecutable(exe), expected.string()) << (home != nullptr ? home : "unset");
  }
}

// Run as root, every one of these folders can be written; an installed
// program must still not keep its settings there.
TEST(IniPathTest, InstalledProgramsUseTheUserConfigFolderEvenWhenTheirFolderIsWritable) {
  ScratchDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
  const std::string userIni = (dir / "xdg" / "talvo-image-tool" / "talvo-image-tool.ini").string();
  std::filesystem::create_directory_symlink("/usr/bin", dir / "linked-bin");
  for (const std::string& exe :
       {std::string("/usr/bin/talvo-image-tool"), std::string("/usr/local/bin/talvo-image-tool"),
        std::string("/opt/talvo-image-tool"), (dir / "linked-bin" / "talvo-image-tool").string()})
    EXPECT_EQ(IniPathForExecutable(exe), userIni) << exe;
  EXPECT_FALSE(std::filesystem::exists(dir / "xdg"));

  // Folders merely named like system ones, elsewhere, hold an ordinary copy.
  std::filesystem::create_directories(dir / "usr" / "bin");
  EXPECT_EQ(IniPathForExecutable((dir / "usr" / "bin" / "tool").string()), (dir / "usr" / "bin" / "tool.ini").string());
}

}  // namespace
}  // namespace talvo
