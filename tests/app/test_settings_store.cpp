#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "PipelineFixture.h"
#include "TestTextFile.h"
#include "app/core/SettingsStore.h"
#include "platform/IniFile.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

std::size_t FileCount(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(LoadSettingsTest, FirstStartWithoutFileTakesEveryDefault) {
  ScratchDir dir;
  KirrunSetting setting;
  setting.back_color = 1;
  setting.font_name = "other";
  setting.format = 1;
  setting.version = TALVO_PROJECT_VERSION;
  const auto position = LoadSettings((dir / "none.ini").string(), setting);

  KirrunSetting expected;
  expected.version = TALVO_PROJECT_VERSION;  // not kept in the file, left alone
  EXPECT_EQ(setting, expected);
  EXPECT_TRUE(setting.restore_window);
  EXPECT_EQ(setting.back_color, 16777215);
  EXPECT_EQ(setting.word_color, 0);
  EXPECT_EQ(setting.font_name, "MS UI Gothic");
  EXPECT_FALSE(setting.corner_left || setting.corner_top || setting.back_trans);
  EXPECT_EQ(setting.imagequality, 10);
  EXPECT_EQ(setting.format, 0);
  ASSERT_TRUE(position.has_value());
  EXPECT_EQ(*position, (WindowPosition{0, 0}));
}

// One INI line and the field it should produce.
struct ValueCase {
  const char* fileText;
  std::function<void(KirrunSetting&)> expect;
  const char* description;
};

TEST(LoadSettingsTest, ParsesAndClampsEachValue) {
  const ValueCase cases[] = {
      {"[save]\r\nformat=5\r\n", [](KirrunSetting& s) { s.format = 1; }, "format above range"},
      {"[save]\r\nformat=-3\r\n", [](KirrunSetting& s) { s.format = 0; }, "format below range"},
      {"[save]\r\nformat=1\r\n", [](KirrunSetting& s) { s.format = 1; }, "png"},
      {"[save]\r\nimagequality=0\r\n", [](KirrunSetting& s) { s.imagequality = 1; }, "quality below"},
      {"[save]\r\nimagequality=11\r\n", [](KirrunSetting& s) { s.imagequality = 10; }, "quality above"},
      {"[save]\r\nimagequality=abc\r\n", [](KirrunSetting& s) { s.imagequality = 10; }, "quality word"},
      {"[save]\r\nimagequality=$3\r\n", [](KirrunSetting& s) { s.imagequality = 3; }, "quality hex"},
      {"[colors]\r\nback_color=abc\r\n", [](KirrunSetting& s) { s.back_color = 16777215; }, "colour word"},
      {"[colors]\r\nback_color=$FF\r\n", [](KirrunSetting& s) { s.back_color = 255; }, "colour hex"},
      {"[colors]\r\nword_color=-1\r\n", [](KirrunSetting& s) { s.word_color = -1; }, "colour unchecked"},
      {"[colors]\r\nback_trans=yes\r\n", [](KirrunSetting& s) { s.back_trans = false; }, "bool word"},
      {"[colors]\r\nback_trans=0x1\r\n", [](KirrunSetting& s) { s.back_trans = true; }, "bool hex"},
      {"[colors]\r\nback_trans=2\r\n", [](KirrunSetting& s) { s.back_trans = true; }, "bool two"},
      {"[POSITION]\r\nTOP=1\r\nLeft=1\r\n", [](KirrunSetting& s) { s.corner_top = s.corner_left = true; },
       "corner, any case"},
      {"[font]\r\nname=IPAGothic\r\n", [](KirrunSetting& s) { s.font_name = "IPAGothic"; }, "face"},
      {"[font]\r\nname=\r\n", [](KirrunSetting& s) { s.font_name = ""; }, "empty face is taken"},
  };
  for (const ValueCase& c : cases) {
    ScratchDir dir;
    WriteText(dir / "a.ini", c.fileText);
    KirrunSetting setting;
    LoadSettings((dir / "a.ini").string(), setting);
    KirrunSetting expected;
    c.expect(expected);
    EXPECT_EQ(setting, expected) << c.description;
  }
}

TEST(LoadSettingsTest, WindowPositionOnlyWhenRestoring) {
  ScratchDir dir;
  WriteText(dir / "a.ini", "[window]\r\ntop=-20\r\nleft=3000\r\n");
  KirrunSetting setting;
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), setting), (WindowPosition{3000, -20}));

  WriteText(dir / "a.ini", "[basic]\r\nPosition=0\r\n[window]\r\ntop=-20\r\nleft=3000\r\n");
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), setting), std::nullopt);
  EXPECT_FALSE(setting.restore_window);
}

TEST(LoadSettingsTest, UnreadableFileReadsLikeMissingOne) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "a.ini");
  KirrunSetting setting;
  setting.format = 1;
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), setting), (WindowPosition{0, 0}));
  EXPECT_EQ(setting, KirrunSetting{});
}

TEST(SaveSettingsTest, FreshFileHoldsAllElevenKeysInOrder) {
  ScratchDir dir;
  KirrunSetting setting;
  setting.restore_window = false;
  setting.back_color = 255;
  setting.word_color = 65280;
  setting.back_trans = true;
  setting.font_name = "IPAゴシック";
  setting.corner_top = true;
  setting.format = 1;
  setting.imagequality = 3;
  setting.version = "never written";
  ASSERT_TRUE(SaveSettings((dir / "a.ini").string(), setting, WindowPosition{-4, 77}));
  EXPECT_EQ(ReadText(dir / "a.ini"),
            "[basic]\r\nPosition=0\r\n\r\n"
            "[colors]\r\nback_color=255\r\nword_color=65280\r\nback_trans=1\r\n\r\n"
            "[window]\r\ntop=77\r\nleft=-4\r\n\r\n"
            "[font]\r\nname=IPAゴシック\r\n\r\n"
            "[position]\r\ntop=1\r\nleft=0\r\n\r\n"
            "[save]\r\nformat=1\r\nimagequality=3\r\n\r\n");
  EXPECT_EQ(FileCount(dir.Path()), 1u);

  KirrunSetting loaded;
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), loaded), std::nullopt);
  setting.version.clear();
  EXPECT_EQ(loaded, setting);
}

TEST(SaveSettingsTest, HandEditedFileKeepsUnknownKeysAndSections) {
  ScratchDir dir;
  WriteText(dir / "a.ini",
            "; my notes\n[save]\nformat=1\nextra=keep me\n[plugins]\nenabled=1\n[Colors]\nback_color=$FF\n");
  ASSERT_TRUE(SaveSettings((dir / "a.ini").string(), KirrunSetting{}, WindowPosition{1, 2}));
  const std::string text = ReadText(dir / "a.ini");
  EXPECT_EQ(text.find("; my notes"), std::string::npos);
  EXPECT_NE(text.find("[save]\r\nformat=0\r\nextra=keep me\r\nimagequality=10\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[plugins]\r\nenabled=1\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Colors]\r\nback_color=16777215\r\nword_color=0\r\nback_trans=0\r\n\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("[colors]"), std::string::npos);
}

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
  EXPECT_EQ(FileCount(dir.Path()), 1u) << "a temporary file was left behind";
}

TEST(SaveSettingsTest, UnwritableFolderReportsFailure) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  EXPECT_FALSE(SaveSettings((dir / "plain" / "a.ini").string(), KirrunSetting{}, WindowPosition{}));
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
  EXPECT_EQ(FileCount(dir.Path()), 2u);
  EXPECT_EQ(FileCount(dir / "conf"), 1u);

  // Nobody may write it, root included.
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  const std::string before = ReadText(real);
  KirrunSetting changed;
  changed.format = 1;
  EXPECT_FALSE(SaveSettings((dir / "a.ini").string(), changed, WindowPosition{}));
  EXPECT_EQ(ReadText(real), before);
  EXPECT_EQ(FileCount(dir / "conf"), 1u);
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

// Sections as the program writes them back; written with LF line ends and no
// empty lines they make a file that reads as the same sections.
std::string ManySections(int count, const char* lineEnd) {
  std::string text;
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "[%05x]", i);
    text.append(name).append(lineEnd).append("k=v").append(lineEnd);
    if (lineEnd[0] == '\r') text.append(lineEnd);
  }
  return text;
}

TEST(LargeSettingsFileTest, AMillionSectionsLoadAndAreAllWrittenBack) {
  // Looking each section up among the ones before it would take many minutes
  // here; reading, looking up and writing back must stay linear.
  constexpr int kSections = 1000000;
  ScratchDir dir;
  const auto path = dir / "a.ini";
  WriteText(path, ManySections(kSections, "\n") + "[save]\nformat=1\n");
  KirrunSetting setting;
  LoadSettings(path.string(), setting);
  EXPECT_EQ(setting.format, 1) << "the file was not read to its end";

  ASSERT_TRUE(SaveSettings(path.string(), setting, WindowPosition{1, 2}));
  const std::string written = ReadText(path);
  const std::string sections = ManySections(kSections, "\r\n");
  ASSERT_LT(sections.size(), static_cast<std::size_t>(kMaxIniFileBytes)) << "the test file must stay readable";
  EXPECT_TRUE(written.starts_with(sections)) << "sections lost or reordered on write-back";
  EXPECT_EQ(written.substr(sections.size(), 30), "[save]\r\nformat=1\r\nimagequality");
}

TEST(LargeSettingsFileTest, AFileBeyondTheLimitIsTreatedAsUnreadableAndNeverOverwritten) {
  struct Case {
    std::int64_t size;
    bool readable;
  };
  for (const Case c : {Case{kMaxIniFileBytes, true}, Case{kMaxIniFileBytes + 1, false}}) {
    ScratchDir dir;
    const auto path = dir / "a.ini";
    std::string text = "[save]\nformat=1\n";
    // Comment lines up to the size; none of them is written back.
    while (static_cast<std::int64_t>(text.size()) < c.size) text.append(";").append(1023, 'x').append("\n");
    text.resize(static_cast<std::size_t>(c.size), 'x');
    WriteText(path, text);

    KirrunSetting setting;
    LoadSettings(path.string(), setting);
    EXPECT_EQ(setting.format, c.readable ? 1 : 0) << c.size;
    EXPECT_EQ(SaveSettings(path.string(), setting, WindowPosition{}), c.readable) << c.size;
    if (c.readable)
      EXPECT_LT(ReadText(path).size(), 1000u) << c.size;
    else
      EXPECT_EQ(ReadText(path), text) << c.size;
    EXPECT_EQ(FileCount(dir.Path()), 1u) << c.size;
  }
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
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

TEST(IniPathTest, BesideAWritableExecutable) {
  ScratchDir dir;
  EXPECT_EQ(IniPathForExecutable((dir / "talvo-image-tool").string()), (dir / "talvo-image-tool.ini").string());
  EXPECT_EQ(IniPathForExecutable((dir / "stamp.exe").string()), (dir / "stamp.ini").string());
  std::filesystem::create_directory(dir / "v1.2");
  EXPECT_EQ(IniPathForExecutable((dir / "v1.2" / "tool").string()), (dir / "v1.2" / "tool.ini").string());
}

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
