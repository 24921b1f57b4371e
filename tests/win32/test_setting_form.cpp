// The settings dialog driven by messages from inside its own modal loop: OK,
// Escape, the close box, and the live preview.
#include <gtest/gtest.h>
// windows.h first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <functional>
#include <string>
#include <vector>

#include "app/core/StampNotice.h"
#include "app/win32/Unit1.h"
#include "app/win32/Unit2.h"
#include "app/win32/WindowFonts.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/WideText.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

using win32::TForm1;
using win32::TSettingForm;
using F = TSettingForm;

// COLORREF order puts red in the low byte, so kRed is RGB(255, 0, 0) and kBlue is RGB(0, 0, 255).
// The swatch checks rely on this.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
// This is the gap in pixels between the preview label and the picture edges at the chosen corner.
constexpr int kMargin = 5;

// Runs the dialog over no owner with record; act runs inside the modal loop
// and must end the dialog. Returns the result.
INT_PTR RunDialog(TSettingForm& form, const std::function<void(TSettingForm&, HWND)>& act) {
  // Both captures are references. They stay valid only because ShowModal returns before RunDialog
  // does.
  form.WhileShown = [&form, &act](HWND dialog) { act(form, dialog); };
  // ShowModal blocks until act ends the dialog. If act leaves it open, the test hangs.
  return form.ShowModal(nullptr);
}

// BM_CLICK is sent, so the dialog's handler has run before the caller reads any control.
void Click(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The coordinates are in the picture control's client space, packed into lParam as a mouse message
// expects.
void ReleaseOnPicture(HWND dialog, UINT message, int x, int y) {
  ::SendMessageW(::GetDlgItem(dialog, F::PreViewImage), message, 0, MAKELPARAM(x, y));
}

// The preview label's distance from each picture edge.
struct Margins {
  int left, top, right, bottom;
};
// Both rectangles come in dialog coordinates, so a subtraction gives each gap. A picture right of
// 300 and a label right of 295 give a right margin of 5.
Margins LabelMargins(HWND dialog) {
  const RECT picture = RectIn(::GetDlgItem(dialog, F::PreViewImage), dialog);
  const RECT label = RectIn(::GetDlgItem(dialog, F::PreviewLabel), dialog);
  return {label.left - picture.left, label.top - picture.top, picture.right - label.right,
          picture.bottom - label.bottom};
}

// Nothing sets the corner, so the record's default of bottom-right shows, with the label 5 pixels
// from the right and bottom edges.
TEST(SettingFormTest, OpensWithTheRecordAndTheDesignedLayout) {
  TSettingForm form;
  form.setting.imagequality = 4;
  form.setting.format = 1;
  std::string corner;
  int quality = 0;
  LRESULT format = -1;
  RECT client{};
  Margins margins{};
  std::string caption;
  const INT_PTR result = RunDialog(form, [&](TSettingForm&, HWND dialog) {
    corner = WindowText(::GetDlgItem(dialog, F::BashoLabel));
    quality = static_cast<int>(::SendDlgItemMessageW(dialog, F::TrackBar1, TBM_GETPOS, 0, 0));
    format = ::SendDlgItemMessageW(dialog, F::ComboBox1, CB_GETCURSEL, 0, 0);
    ::GetClientRect(dialog, &client);
    margins = LabelMargins(dialog);
    caption = WindowText(dialog);
    // Button2 ends the dialog with IDCANCEL, as the result check shows.
    Click(dialog, F::Button2);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(caption, "Kirrun Image Tool 設定");
  EXPECT_EQ(client.right, 438);
  EXPECT_EQ(client.bottom, 299);
  EXPECT_EQ(corner, "右下");
  EXPECT_EQ(quality, 4);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(margins.right, kMargin);
  EXPECT_EQ(margins.bottom, kMargin);
}

// 281 / 2 and 193 / 2 give 140 and 96 in integer arithmetic. So x 139 with y 95 is top-left, and x
// 140 with y 96 is bottom-right. Right and middle releases keep the default corner.
TEST(SettingFormTest, ClicksOnThePictureChooseTheCorner) {
  struct Case {
    UINT message;
    int x, y;
    const char* corner;
    bool left, top;
  };
  // The sample picture is 281 x 193: the middle column and row count as right and bottom.
  const Case cases[] = {
      {WM_LBUTTONUP, 139, 95, "左上", true, true},  {WM_LBUTTONUP, 140, 96, "右下", false, false},
      {WM_LBUTTONUP, 0, 192, "左下", true, false},  {WM_LBUTTONUP, 280, 0, "右上", false, true},
      {WM_RBUTTONUP, 10, 10, "右下", false, false}, {WM_MBUTTONUP, 10, 10, "右下", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    // A new form for each case, so every case starts from the default corner.
    TSettingForm form;
    std::string corner;
    Margins margins{};
    RunDialog(form, [&](TSettingForm&, HWND dialog) {
      ReleaseOnPicture(dialog, c.message, c.x, c.y);
      corner = WindowText(::GetDlgItem(dialog, F::BashoLabel));
      margins = LabelMargins(dialog);
      // OK is pressed so the chosen corner reaches form.setting.
      Click(dialog, F::Button1);
    });
    EXPECT_EQ(corner, c.corner);
    EXPECT_EQ(form.setting.corner_left, c.left);
    EXPECT_EQ(form.setting.corner_top, c.top);
    // The margin is checked only on the two sides that touch the chosen corner.
    EXPECT_EQ(c.left ? margins.left : margins.right, kMargin);
    EXPECT_EQ(c.top ? margins.top : margins.bottom, kMargin);
  }
}

TEST(SettingFormTest, TransparentBackgroundSwitchesTheSwatchAndItsButton) {
  TSettingForm form;
  form.setting.back_color = kBlue;
  std::string checkedCaption, uncheckedCaption;
  BOOL checkedButton = TRUE, uncheckedButton = FALSE;
  COLORREF uncheckedSwatch = 0, opaqueLabel = 0;
  RunDialog(form, [&](TSettingForm&, HWND dialog) {
    HWND swatch = ::GetDlgItem(dialog, F::Label6);
    // This is read before any click, so it shows the preview drawn on the blue background.
    opaqueLabel = PrintedPixel(::GetDlgItem(dialog, F::PreviewLabel), 0, 0);
    // Checking shows "透明" in the swatch and disables the background colour button.
    Click(dialog, F::CheckBox1);
    checkedCaption = WindowText(swatch);
    checkedButton = ::IsWindowEnabled(::GetDlgItem(dialog, F::Button4));
    // Unchecking clears the caption, enables the button and paints the swatch blue again.
    Click(dialog, F::CheckBox1);
    uncheckedCaption = WindowText(swatch);
    uncheckedButton = ::IsWindowEnabled(::GetDlgItem(dialog, F::Button4));
    uncheckedSwatch = PrintedPixel(swatch, 1, 1);
    // A third click leaves the box checked, so OK stores back_trans as true.
    Click(dialog, F::CheckBox1);
    Click(dialog, F::Button1);
  });
  EXPECT_EQ(checkedCaption, "透明");
  EXPECT_FALSE(checkedButton);
  EXPECT_EQ(uncheckedCaption, "");
  EXPECT_TRUE(uncheckedButton);
  // Back to the colour chosen before, not a default.
  EXPECT_EQ(uncheckedSwatch, RGB(0, 0, 255));
  EXPECT_EQ(opaqueLabel, RGB(0, 0, 255));
  EXPECT_TRUE(form.setting.back_trans);
}

TEST(SettingFormTest, ChosenColoursShowInThePreviewAndSwatches) {
  TSettingForm form;
  // The stub is replaced inside the loop before Button4. This way the word colour and the
  // background colour receive different answers.
  form.ChooseColor = [](TColor) { return std::optional<TColor>(kRed); };
  COLORREF wordSwatch = 0, backSwatch = 0, labelBack = 0;
  RunDialog(form, [&](TSettingForm&, HWND dialog) {
    Click(dialog, F::Button3);
    wordSwatch = PrintedPixel(::GetDlgItem(dialog, F::Label1), 1, 1);
    form.ChooseColor = [](TColor) { return std::optional<TColor>(kBlue); };
    Click(dialog, F::Button4);
    backSwatch = PrintedPixel(::GetDlgItem(dialog, F::Label6), 1, 1);
    // Pixel (0, 0) of the preview label shows the new background.
    labelBack = PrintedPixel(::GetDlgItem(dialog, F::PreviewLabel), 0, 0);
    Click(dialog, F::Button1);
  });
  EXPECT_EQ(wordSwatch, RGB(255, 0, 0));
  EXPECT_EQ(backSwatch, RGB(0, 0, 255));
  EXPECT_EQ(labelBack, RGB(0, 0, 255));
  EXPECT_EQ(form.setting.word_color, kRed);
  EXPECT_EQ(form.setting.back_color, kBlue);
}

TEST(SettingFormTest, CancelledChoosersChangeNothing) {
  TSettingForm form;
  // Empty optionals act like Cancel in the real choosers.
  form.ChooseColor = [](TColor) { return std::optional<TColor>(); };
  form.ChooseFontFace = [](const std::string&) { return std::optional<std::string>(); };
  // The whole record is copied, so the check after OK catches a change to any field.
  const KirrunSetting before = form.setting;
  RunDialog(form, [&](TSettingForm&, HWND dialog) {
    Click(dialog, F::Button3);
    Click(dialog, F::Button4);
    Click(dialog, F::Button5);
    Click(dialog, F::Button1);
  });
  EXPECT_EQ(form.setting, before);
}

// Returning 1 keeps the enumeration going. lParam carries the vector that collects every face
// name.
int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  reinterpret_cast<std::vector<std::string>*>(faces)->push_back(Utf8FromWide(font->lfFaceName));
  return 1;
}

// An installed face in which the notice is wider than in face.
std::string WiderFaceThan(const std::string& face) {
  std::vector<std::string> faces;
  LOGFONTW any{};
  // DEFAULT_CHARSET with an empty face name enumerates every installed family.
  any.lfCharSet = DEFAULT_CHARSET;
  const HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &any, AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  ::ReleaseDC(nullptr, screen);
  const auto width = [](const std::string& name) {
    // Every face is measured with the same font arguments, so the widths can be compared.
    const win32::FontHandle font = win32::MakePixelFont(name, 12, true);
    return win32::MeasureText(font.Get(), kNoticeText).cx;
  };
  const LONG given = width(face);
  for (const std::string& candidate : faces) {
    // Names beginning with '@' are the vertical-writing variants and are skipped. The first wider
    // face found is used.
    if (!candidate.empty() && candidate[0] != '@' && width(candidate) > given) return candidate;
  }
  // An empty name means no installed face is wider. The test stops there with its own message.
  return {};
}

TEST(SettingFormTest, WiderFaceKeepsTheRightMargin) {
  TSettingForm form;
  const std::string wider = WiderFaceThan(form.setting.font_name);
  ASSERT_FALSE(wider.empty()) << "no installed face is wider than " << form.setting.font_name;
  std::string asked;
  // The stub records the face the dialog passes in, which should be the record's current face.
  form.ChooseFontFace = [&asked, &wider](const std::string& face) {
    asked = face;
    return std::optional<std::string>(wider);
  };
  Margins before{}, after{};
  int widthBefore = 0, widthAfter = 0;
  RunDialog(form, [&](TSettingForm&, HWND dialog) {
    const auto width = [dialog] {
      const RECT label = RectIn(::GetDlgItem(dialog, F::PreviewLabel), dialog);
      return static_cast<int>(label.right - label.left);
    };
    before = LabelMargins(dialog);
    widthBefore = width();
    Click(dialog, F::Button5);
    after = LabelMargins(dialog);
    widthAfter = width();
    Click(dialog, F::Button1);
  });
  EXPECT_EQ(asked, "MS UI Gothic");
  EXPECT_EQ(form.setting.font_name, wider);
  // The label grows with the wider face yet keeps 5 pixels on the right and bottom. This shows it
  // is re-anchored to the corner after resizing.
  EXPECT_LT(widthBefore, widthAfter);
  EXPECT_EQ(before.right, kMargin);
  EXPECT_EQ(after.right, kMargin);
  EXPECT_EQ(after.bottom, kMargin);
}

// Through the main window: OK takes the dialog's record, Escape and the close
// box leave the live record as it was.
TEST(SettingFormTest, OkTakesEverythingEscapeAndCloseBoxTakeNothing) {
  ScratchDir scratch;
  // The INI path points into scratch, so nothing outside the test directory is read or written.
  TForm1 main(ExecutablePath(), Utf8FromPath(scratch / "t.ini"));
  const KirrunSetting before = main.setting;
  const auto changeEverything = [](HWND dialog) {
    // A release at (1, 1) falls in the top-left quarter.
    ReleaseOnPicture(dialog, WM_LBUTTONUP, 1, 1);
    ::SendDlgItemMessageW(dialog, F::TrackBar1, TBM_SETPOS, TRUE, 3);
    ::SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, F::TrackBar1)));
    ::SendDlgItemMessageW(dialog, F::ComboBox1, CB_SETCURSEL, 1, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(F::ComboBox1, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, F::ComboBox1)));
    // This turns on the transparent background, the last of the four changes.
    Click(dialog, F::CheckBox1);
  };
  const std::pair<const char*, std::function<void(HWND)>> endings[] = {
      {"Escape",
       [](HWND dialog) {
         // The key is posted rather than sent, so it arrives through the dialog's own message loop
         // as a real Escape would.
         HWND focus = ::GetDlgItem(dialog, F::Button3);
         ::SetFocus(focus);
         ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
       }},
      {"close box", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    // The hook gets the dialog that SettingClick builds and installs WhileShown on it before the
    // dialog is shown.
    main.PrepareSettingForm = [&](TSettingForm& dialog) {
      dialog.WhileShown = [&](HWND window) {
        changeEverything(window);
        end(window);
      };
    };
    // SettingClick shows the dialog modally and returns once the ending has closed it.
    main.SettingClick();
    // Neither Escape nor the close box copies the dialog's changes back into the live record.
    EXPECT_EQ(main.setting, before);
  }

  main.PrepareSettingForm = [&](TSettingForm& dialog) {
    dialog.WhileShown = [&](HWND window) {
      changeEverything(window);
      Click(window, F::Button1);
    };
  };
  main.SettingClick();
  // Every change reaches the live record: the top-left corner from the click, quality 3, format 1
  // and the transparent background.
  EXPECT_TRUE(main.setting.corner_left);
  EXPECT_TRUE(main.setting.corner_top);
  EXPECT_EQ(main.setting.imagequality, 3);
  EXPECT_EQ(main.setting.format, 1);
  EXPECT_TRUE(main.setting.back_trans);
}

}  // namespace
}  // namespace talvo::test
