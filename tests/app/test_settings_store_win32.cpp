// The Windows counterparts of test_settings_store_posix.cpp: a full disk (made
// under wine by a file-size limit), the read-only attribute, devices, pipes
// and folders in place of the settings file, and the user's settings folder
// (%APPDATA%) in place of the XDG one. Symbolic links have none: see the
// skipped case.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "PipelineFixture.h"
#include "TestTextFile.h"
#include "app/core/SettingsStore.h"
#include "platform/io/Utf8Path.h"
#include "support/TestSupport.h"
#include "support/win32/HelperProcess.h"
#include "support/win32/PipeServer.h"

namespace talvo {
namespace {

using test::ReadText;
using test::ScratchDir;
using test::WriteText;

constexpr const wchar_t* kSaveRole = L"save-settings";

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw))) result = raw;
  ::CoTaskMemFree(raw);
  return result;
}

TEST(SettingsOnWindows, FailedWriteLeavesTheOldFileWhole) {
  if (!test::RunsUnderWine()) GTEST_SKIP() << "a full disk is made with a file-size limit, which only wine has";
  ScratchDir dir;
  const auto path = dir / "a.ini";
  const std::string old = "[save]\r\nformat=1\r\nextra=" + std::string(600, 'x') + "\r\n";
  WriteText(path, old);
  // The new text is longer than 512 bytes, so writing it fails part-way.
  ASSERT_TRUE(test::StartHelperWithFileSizeLimit(kSaveRole, path, 512));
  EXPECT_EQ(test::WaitForHelperResult(path), 1) << "0: the save succeeded; none: the helper died";
  EXPECT_EQ(ReadText(path), old);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"a.ini"}) << "a temporary file was left behind";
}

TEST(SettingsOnWindows, AReadOnlyFileIsReadAndKept) {
  ScratchDir dir;
  const auto path = dir / "a.ini";
  WriteText(path, "[save]\r\nformat=1\r\n");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  KirrunSetting setting;
  LoadSettings(Utf8FromPath(path), setting);
  EXPECT_EQ(setting.format, 1);
  setting.imagequality = 3;
  EXPECT_FALSE(SaveSettings(Utf8FromPath(path), setting, WindowPosition{}));
  EXPECT_EQ(ReadText(path), "[save]\r\nformat=1\r\n");
  EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"a.ini"});
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SettingsOnWindows, ALinkedFileIsWrittenThroughTheLink) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "conf");
  WriteText(dir / "conf" / "real.ini", "[plugins]\r\nx=1\r\n");
  std::error_code error;
  std::filesystem::create_symlink(L"conf\\real.ini", dir / "a.ini", error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  ASSERT_TRUE(SaveSettings(Utf8FromPath(dir / "a.ini"), KirrunSetting{}, WindowPosition{}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.ini"));
  EXPECT_TRUE(ReadText(dir / "conf" / "real.ini").starts_with("[plugins]\r\nx=1\r\n\r\n[basic]\r\n"));
}

// A device would answer a read with nothing or wait on a console; a pipe
// would wait for its other end. Neither is a settings file: defaults, never
// written, and nothing created beside it.
TEST(SettingsOnWindows, AnIniFileThatIsNoFileOnADiskReadsAsDefaultsAndIsNeverWritten) {
  ScratchDir dir;
  const test::PipeServer pipe(L".ini");
  ASSERT_TRUE(pipe.Created());
  std::filesystem::create_directory(dir / "folder.ini");
  for (const std::filesystem::path& ini :
       {dir / "nul.ini", dir / "con.ini", std::filesystem::path(pipe.Name()), dir / "folder.ini"}) {
    const std::vector<std::string> before = test::FileNamesIn(dir.Path());
    KirrunSetting setting;
    setting.format = 1;
    const auto position = LoadSettings(Utf8FromPath(ini), setting);
    EXPECT_EQ(setting, KirrunSetting{}) << Utf8FromPath(ini);
    EXPECT_EQ(position, (WindowPosition{0, 0})) << Utf8FromPath(ini);
    EXPECT_FALSE(SaveSettings(Utf8FromPath(ini), setting, WindowPosition{5, 6})) << Utf8FromPath(ini);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << Utf8FromPath(ini);
  }
}

// Where the settings go is only computed here: the user's real settings
// folder is never written by a test.
TEST(IniPathOnWindows, TheUsersSettingsFolderWhenTheProgramFolderCannotBeWritten) {
  ScratchDir dir;
  WriteText(dir / "plain", "x");
  const std::filesystem::path expected =
      KnownFolder(FOLDERID_RoamingAppData) / "talvo-image-tool" / "talvo-image-tool.ini";
  ASSERT_FALSE(expected.parent_path().parent_path().empty());
  EXPECT_EQ(IniPathForExecutable(Utf8FromPath(dir / "plain" / "talvo-image-tool.exe")), Utf8FromPath(expected));
  EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"plain"}) << "finding the path created something";
}

// Under wine every one of these folders can be written; an installed program
// must still not keep its settings there.
TEST(IniPathOnWindows, InstalledProgramsUseTheUsersSettingsFolder) {
  const std::string userIni =
      Utf8FromPath(KnownFolder(FOLDERID_RoamingAppData) / "talvo-image-tool" / "talvo-image-tool.ini");
  for (const std::filesystem::path& folder : {KnownFolder(FOLDERID_ProgramFiles) / "Talvo Image Tool",
                                              KnownFolder(FOLDERID_ProgramFilesX86) / "Talvo Image Tool",
                                              KnownFolder(FOLDERID_Windows), KnownFolder(FOLDERID_System)}) {
    EXPECT_EQ(IniPathForExecutable(Utf8FromPath(folder / "talvo-image-tool.exe")), userIni) << Utf8FromPath(folder);
    // Names compare without case, as the system does.
    std::wstring upper = folder.wstring();
    ::CharUpperW(upper.data());
    EXPECT_EQ(IniPathForExecutable(Utf8FromPath(std::filesystem::path(upper) / "tool.exe")), userIni)
        << Utf8FromPath(upper);
  }

  // Folders merely named like those, elsewhere, hold an ordinary copy.
  ScratchDir dir;
  std::filesystem::create_directories(dir / "Program Files" / "Talvo");
  std::filesystem::create_directories(dir / "Windows");
  for (const std::filesystem::path& folder : {dir / "Program Files" / "Talvo", dir / "Windows"})
    EXPECT_EQ(IniPathForExecutable(Utf8FromPath(folder / "tool.exe")), Utf8FromPath(folder / "tool.ini"))
        << Utf8FromPath(folder);
}

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<test::HelperRole> role = test::CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  ASSERT_EQ(role->name, kSaveRole);
  test::WriteHelperResult(role->path,
                          SaveSettings(Utf8FromPath(role->path), KirrunSetting{}, WindowPosition{}) ? 0 : 1);
}

}  // namespace
}  // namespace talvo
