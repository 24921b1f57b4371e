// The window's message boxes: MessageBoxW with OK only and no icon, the
// file beneath the text after a blank line.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Messages.h"
#include "app/win32/BoxMessageSink.h"
#include "platform/io/win32/WideText.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

using win32::BoxMessageSink;

TEST(MessageBoxTest, FileFollowsTheTextAfterABlankLine) {
  EXPECT_EQ(BoxMessageSink::BoxText(kNotBitmapText, "C:\\写真\\メモ.txt"),
            std::string(kNotBitmapText) + "\n\nC:\\写真\\メモ.txt");
  EXPECT_EQ(BoxMessageSink::BoxText(kAllDoneText, ""), kAllDoneText);
}

struct SeenBox {
  bool found = false;
  std::string caption;
  std::string text;
  bool okButton = false;
  bool cancelButton = false;
  bool icon = false;
};
SeenBox seen;

// Runs inside the box's own modal loop: reads the box and presses its OK.
void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = ThreadWindowOfClass(L"#32770");
  if (box == nullptr) return;
  ::KillTimer(nullptr, timer);
  constexpr int kTextId = 0xFFFF;  // the box's text control
  constexpr int kIconId = 0x14;    // the box's icon control
  seen.found = true;
  seen.caption = WindowText(box);
  seen.text = WindowText(::GetDlgItem(box, kTextId));
  seen.okButton = ::GetDlgItem(box, IDOK) != nullptr;
  seen.cancelButton = ::GetDlgItem(box, IDCANCEL) != nullptr && ::IsWindowVisible(::GetDlgItem(box, IDCANCEL));
  HWND icon = ::GetDlgItem(box, kIconId);
  seen.icon = icon != nullptr && ::IsWindowVisible(icon);
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST(MessageBoxTest, RealBoxHasTheCaptionTheTextAndOnlyOk) {
  BoxMessageSink sink;
  seen = {};
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, ReadAndCloseBox);
  ASSERT_NE(timer, 0u);
  sink.ShowMessage(kNotBitmapText, kErrorCaption, "Z:\\写真\\メモ.txt");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, kErrorCaption);
  EXPECT_EQ(seen.text, std::string(kNotBitmapText) + "\n\nZ:\\写真\\メモ.txt");
  EXPECT_TRUE(seen.okButton);
  EXPECT_FALSE(seen.cancelButton);
  EXPECT_FALSE(seen.icon);
}

}  // namespace
}  // namespace talvo::test
