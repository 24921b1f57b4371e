// The system's colour and font choosers, pressed from inside their own modal
// loops: OK without a choice gives back what they were opened with, the font
// face byte for byte; a face picked in the list is taken; Cancel gives nothing.
#include <gtest/gtest.h>
// windows.h first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <dlgs.h>
// clang-format on

#include <functional>
#include <string>

#include "app/win32/CommonChoosers.h"
#include "platform/io/win32/WideText.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

std::function<void(HWND)> onDialog;

void CALLBACK PressWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = ThreadWindowOfClass(L"#32770");
  if (dialog == nullptr) return;
  ::KillTimer(nullptr, timer);
  onDialog(dialog);
}

// Arranges for act to run on the chooser once it shows.
void WhenChooserShows(std::function<void(HWND)> act) {
  onDialog = std::move(act);
  ::SetTimer(nullptr, 0, 50, PressWhenShown);
}

void Press(HWND dialog, int button) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

TEST(CommonChoosersTest, ColourOkGivesTheColourItOpenedWithAndCancelNothing) {
  WhenChooserShows([](HWND dialog) { Press(dialog, IDOK); });
  EXPECT_EQ(win32::ChooseColorDialog(nullptr, 0x336699), std::optional<TColor>(0x336699));
  WhenChooserShows([](HWND dialog) { Press(dialog, IDCANCEL); });
  EXPECT_EQ(win32::ChooseColorDialog(nullptr, 0x336699), std::nullopt);
}

TEST(CommonChoosersTest, FontOkWithoutAChoiceKeepsTheGivenNameAsWritten) {
  // Written in another case than the installed face, and a face that may not
  // exist at all: both come back unchanged.
  for (const std::string given : {"tahoma", "ＭＳ Ｐゴシック"}) {
    SCOPED_TRACE(given);
    WhenChooserShows([](HWND dialog) { Press(dialog, IDOK); });
    EXPECT_EQ(win32::ChooseFontDialog(nullptr, given), std::optional<std::string>(given));
  }
  WhenChooserShows([](HWND dialog) { Press(dialog, IDCANCEL); });
  EXPECT_EQ(win32::ChooseFontDialog(nullptr, "tahoma"), std::nullopt);
}

TEST(CommonChoosersTest, FontPickedInTheListIsTaken) {
  std::string picked;
  WhenChooserShows([&picked](HWND dialog) {
    HWND faces = ::GetDlgItem(dialog, cmb1);
    const LRESULT count = ::SendMessageW(faces, CB_GETCOUNT, 0, 0);
    const LRESULT index = count > 1 ? 1 : 0;
    ::SendMessageW(faces, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    wchar_t name[LF_FACESIZE] = {};
    ::SendMessageW(faces, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    picked = Utf8FromWide(name);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
    Press(dialog, IDOK);
  });
  const auto chosen = win32::ChooseFontDialog(nullptr, "no such face");
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(chosen, std::optional<std::string>(picked));
}

}  // namespace
}  // namespace talvo::test
