// The about box and the version resource it reads.
#include <gtest/gtest.h>

#include <string>

#include "app/win32/FileVersion.h"
#include "app/win32/Unit1.h"
#include "app/win32/Version.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/Utf8Path.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

using win32::TForm1;
using win32::TVersionDialog;

// This test program carries the program's resources.
TEST(VersionResourceTest, FileVersionOfTheJapaneseStringTable) {
  // Two separate files, this test program and the image tool, must each give the project version
  // from its resource.
  EXPECT_EQ(win32::ResourceFileVersion(ExecutablePath()), TALVO_PROJECT_VERSION);
  EXPECT_EQ(win32::ResourceFileVersion(TALVO_IMAGE_TOOL_PATH), TALVO_PROJECT_VERSION);
}

// A four-byte file that only starts with "MZ" has no version resource, and a missing path has no
// file at all; both must give empty text rather than fail.
TEST(VersionResourceTest, FilesWithoutOneGiveEmptyText) {
  ScratchDir scratch;
  const auto plain = scratch / "plain.exe";
  WriteWholeFile(plain, {'M', 'Z', 0, 0});
  EXPECT_EQ(win32::ResourceFileVersion(Utf8FromPath(plain)), "");
  EXPECT_EQ(win32::ResourceFileVersion(Utf8FromPath(scratch / "missing.exe")), "");
}

// What ShowAbout read from the open dialog: the version label's text, the window caption and the
// client rectangle, whose origin is always 0,0.
struct Shown {
  std::string version;
  std::string caption;
  RECT client{};
};

// Opens the about box through the main window, reads it and ends it with end.
Shown ShowAbout(TForm1& main, void (*end)(HWND)) {
  Shown shown;
  // The hook captures shown by reference, which is valid only while ShowAbout runs, so every call
  // installs a new hook over the one left by the call before.
  main.PrepareVersionDialog = [&shown, end](TVersionDialog& dialog) {
    dialog.WhileShown = [&shown, end](HWND window) {
      shown.version = WindowText(::GetDlgItem(window, TVersionDialog::VersionLabel));
      shown.caption = WindowText(window);
      ::GetClientRect(window, &shown.client);
      // Everything is read before end runs, because end is what closes the dialog.
      end(window);
    };
  };
  main.About1Click();
  return shown;
}

TEST(VersionDialogTest, ShowsTheResourceVersionEachTimeItOpens) {
  ScratchDir scratch;
  TForm1 main(ExecutablePath(), Utf8FromPath(scratch / "t.ini"));
  // Three ways to close the dialog: an OK click sent straight to the button, Escape posted to the
  // focused OK button, and the system close command. Reopening on one main window checks that
  // every way leaves the next opening the same.
  void (*const endings[])(HWND) = {
      [](HWND window) { ::SendMessageW(::GetDlgItem(window, TVersionDialog::OkButton), BM_CLICK, 0, 0); },
      [](HWND window) {
        HWND ok = ::GetDlgItem(window, TVersionDialog::OkButton);
        ::SetFocus(ok);
        ::PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0);
      },
      [](HWND window) { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); },
  };
  for (const auto end : endings) {
    const Shown shown = ShowAbout(main, end);
    EXPECT_EQ(shown.version, std::string("ばーぢょん： ") + TALVO_PROJECT_VERSION);
    EXPECT_EQ(shown.caption, "バージョン情報");
    // The client area must be 216 by 150 on each opening.
    EXPECT_EQ(shown.client.right, 216);
    EXPECT_EQ(shown.client.bottom, 150);
  }
}

TEST(VersionDialogTest, WithoutAVersionOnlyThePrefixShows) {
  ScratchDir scratch;
  const auto plain = scratch / "plain.exe";
  WriteWholeFile(plain, {'M', 'Z', 0, 0});
  TForm1 main(Utf8FromPath(plain), Utf8FromPath(scratch / "t.ini"));
  // A program file with no version resource leaves the setting's version empty.
  EXPECT_EQ(main.setting.version, "");
  const Shown shown = ShowAbout(
      main, [](HWND window) { ::SendMessageW(::GetDlgItem(window, TVersionDialog::OkButton), BM_CLICK, 0, 0); });
  // The label keeps its prefix, with nothing after it.
  EXPECT_EQ(shown.version, "ばーぢょん： ");
}

}  // namespace
}  // namespace talvo::test
