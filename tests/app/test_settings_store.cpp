/*
 * Checks how LoadSettings, SaveSettings and IniPathForExecutable handle real files in scratch
 * folders. Loading fills every saved field of KirrunSetting, using defaults for missing or bad
 * values and clamping ranges. It returns a window position only while restore_window holds. Saving
 * writes sections in a fixed order with CRLF line ends and keeps unknown sections and keys, but
 * not comment lines. It returns false and leaves the file alone when it cannot write. Files larger
 * than kMaxIniFileBytes are neither read nor overwritten, and the million-section case needs every
 * step to stay linear.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "TestTextFile.h"
#include "app/core/SettingsStore.h"
#include "platform/io/IniFile.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

TEST(LoadSettingsTest, FirstStartWithoutFileTakesEveryDefault) {
  ScratchDir dir;
  KirrunSetting setting;
  // Starting from values that are not the defaults shows that a missing file resets every stored
  // field, not just the fields that happen to be read.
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
  // A missing file still gives a position of {0, 0}, because restore_window defaults to true.
  ASSERT_TRUE(position.has_value());
  EXPECT_EQ(*position, (WindowPosition{0, 0}));
}

// One INI line and the field it should produce.
struct ValueCase {
  const char* fileText;
  std::function<void(KirrunSetting&)> expect;
  const char* description;
};

// Each case starts from defaults, so only the field its lambda sets may differ. Format is clamped
// to 0..1 and quality to 1..10. A non-number falls back to the default, and "$" marks hex. Colours
// are not range-checked. A boolean is true for any nonzero number ("2", "0x1") but false for a
// word. Section and key names match in any case.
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
    // A fresh folder per case keeps one case's file from leaking into the next.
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
  // The file gives top=-20 and left=3000, and the result is {3000, -20}, so WindowPosition holds
  // left first.
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), setting), (WindowPosition{3000, -20}));

  // Position=0 turns off restore_window, so the [window] values in the same file are ignored.
  WriteText(dir / "a.ini", "[basic]\r\nPosition=0\r\n[window]\r\ntop=-20\r\nleft=3000\r\n");
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), setting), std::nullopt);
  EXPECT_FALSE(setting.restore_window);
}

TEST(LoadSettingsTest, UnreadableFileReadsLikeMissingOne) {
  ScratchDir dir;
  // A folder standing at the path cannot be read as a file; it loads like a missing file and
  // resets format to 1's default, 0.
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
  // WindowPosition{-4, 77} comes out as top=77 and left=-4. restore_window false comes out as
  // Position=0, and version is never written.
  ASSERT_TRUE(SaveSettings((dir / "a.ini").string(), setting, WindowPosition{-4, 77}));
  EXPECT_EQ(ReadText(dir / "a.ini"),
            "[basic]\r\nPosition=0\r\n\r\n"
            "[colors]\r\nback_color=255\r\nword_color=65280\r\nback_trans=1\r\n\r\n"
            "[window]\r\ntop=77\r\nleft=-4\r\n\r\n"
            "[font]\r\nname=IPAゴシック\r\n\r\n"
            "[position]\r\ntop=1\r\nleft=0\r\n\r\n"
            "[save]\r\nformat=1\r\nimagequality=3\r\n\r\n");
  // A single file shows that no temporary file was left beside it.
  EXPECT_EQ(test::FileNamesIn(dir.Path()).size(), 1u);

  KirrunSetting loaded;
  EXPECT_EQ(LoadSettings((dir / "a.ini").string(), loaded), std::nullopt);
  // version does not round-trip, so it is cleared before comparing.
  setting.version.clear();
  EXPECT_EQ(loaded, setting);
}

TEST(SaveSettingsTest, HandEditedFileKeepsUnknownKeysAndSections) {
  ScratchDir dir;
  WriteText(dir / "a.ini",
            "; my notes\n[save]\nformat=1\nextra=keep me\n[plugins]\nenabled=1\n[Colors]\nback_color=$FF\n");
  // The existing [Colors] section keeps its spelling and is filled in place. Known keys missing
  // from [save] go after the unknown "extra" line. The hex "$FF" is rewritten as the default in
  // decimal.
  ASSERT_TRUE(SaveSettings((dir / "a.ini").string(), KirrunSetting{}, WindowPosition{1, 2}));
  const std::string text = ReadText(dir / "a.ini");
  EXPECT_EQ(text.find("; my notes"), std::string::npos);
  EXPECT_NE(text.find("[save]\r\nformat=0\r\nextra=keep me\r\nimagequality=10\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[plugins]\r\nenabled=1\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Colors]\r\nback_color=16777215\r\nword_color=0\r\nback_trans=0\r\n\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("[colors]"), std::string::npos);
}

TEST(SaveSettingsTest, UnwritableFolderReportsFailure) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  // The parent path is a regular file, so no folder can hold a.ini there.
  EXPECT_FALSE(SaveSettings((dir / "plain" / "a.ini").string(), KirrunSetting{}, WindowPosition{}));
}

// Sections as the program writes them back; written with LF line ends and no
// empty lines they make a file that reads as the same sections.
std::string ManySections(int count, const char* lineEnd) {
  // Names are five hex digits, so i = 26 gives "[0001a]". The CRLF form adds the empty line the
  // writer puts after each section, and this gives the exact expected write-back.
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
  // The [save] section sits after a million others, so format reads 1 only if loading reached the
  // end.
  LoadSettings(path.string(), setting);
  EXPECT_EQ(setting.format, 1) << "the file was not read to its end";

  ASSERT_TRUE(SaveSettings(path.string(), setting, WindowPosition{1, 2}));
  const std::string written = ReadText(path);
  const std::string sections = ManySections(kSections, "\r\n");
  // The CRLF copy is larger, so it must still be under the limit for the written file to count as
  // readable.
  ASSERT_LT(sections.size(), static_cast<std::size_t>(kMaxIniFileBytes)) << "the test file must stay readable";
  EXPECT_TRUE(written.starts_with(sections)) << "sections lost or reordered on write-back";
  // The 30 characters cover "[save]", "format=1" and the start of the appended imagequality key,
  // each line ended by CRLF.
  EXPECT_EQ(written.substr(sections.size(), 30), "[save]\r\nformat=1\r\nimagequality");
}

TEST(LargeSettingsFileTest, AFileBeyondTheLimitIsTreatedAsUnreadableAndNeverOverwritten) {
  struct Case {
    std::int64_t size;
    bool readable;
  };
  // Exactly kMaxIniFileBytes still loads; one byte more is treated as unreadable.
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
    EXPECT_EQ(test::FileNamesIn(dir.Path()).size(), 1u) << c.size;
  }
}

TEST(IniPathTest, BesideAWritableExecutable) {
  ScratchDir dir;
  // The name loses a trailing ".exe" or gains ".ini". The "v1.2" folder shows that a dot in a
  // folder name is not taken as an extension.
  EXPECT_EQ(IniPathForExecutable((dir / "talvo-image-tool").string()), (dir / "talvo-image-tool.ini").string());
  EXPECT_EQ(IniPathForExecutable((dir / "stamp.exe").string()), (dir / "stamp.ini").string());
  std::filesystem::create_directory(dir / "v1.2");
  EXPECT_EQ(IniPathForExecutable((dir / "v1.2" / "tool").string()), (dir / "v1.2" / "tool.ini").string());
}

}  // namespace
}  // namespace talvo
