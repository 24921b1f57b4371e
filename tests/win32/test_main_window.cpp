// The main window in-process: drops built as shell drop handles, the menus,
// what closing writes, and the window position kept in the INI file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ImageDecoders.h"
#include "app/PipelineFixture.h"
#include "app/core/SettingsStore.h"
#include "app/win32/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/IniFile.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/WideText.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

using win32::TForm1;

// In COLORREF byte order the red part of this colour is 0. A red reading below 60 therefore marks
// the untouched background, and one above 200 marks the white notice cell.
constexpr TColor kGreen = 0x00A000;

class MainWindowTest : public ::testing::Test {
 protected:
  std::string IniPath() const { return Utf8FromPath(scratch_ / "talvo-image-tool.ini"); }
  void WriteIni(const std::string& text) const {
    WriteWholeFile(scratch_ / "talvo-image-tool.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The form reports to sink_, so each test must drop the form before the fixture's members go.
  std::unique_ptr<TForm1> OpenForm() {
    auto form = std::make_unique<TForm1>(ExecutablePath(), IniPath());
    form->SetMessageSink(&sink_);
    // The progress window stays away unless a test asks for it.
    form->dropProgressDelayMs = 600000;
    ::ShowWindow(form->Handle(), SW_SHOWNORMAL);
    PumpMessages();
    return form;
  }
  // WM_DROPFILES is sent, so the drop runs to its end before SendMessageW returns. The assertions
  // that follow rely on this.
  void Drop(TForm1& form, const std::vector<std::filesystem::path>& paths) {
    ::SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropHandle(paths)), 0);
  }
  std::filesystem::path Bmp(const std::string& name, int width, int height) const {
    const auto path = scratch_.Path() / PathFromUtf8(name);
    WriteWholeFile(path, MakeSolidBmp24(width, height, kGreen));
    return path;
  }

  ScratchDir scratch_;
  RecordingSink sink_;
};

// The text file sits between the two bitmaps, so both the refusal and the later conversion show
// that the shell's order is kept.
TEST_F(MainWindowTest, DropConvertsEachBitmapBesideItselfInTheShellsOrder) {
  auto form = OpenForm();
  const auto first = Bmp("写真 一.bmp", 160, 40);
  const auto note = scratch_.Path() / PathFromUtf8("メモ.txt");
  WriteWholeFile(note, {'x'});
  const auto second = Bmp("画像②.bmp", 120, 50);

  Drop(*form, {first, note, second});

  EXPECT_EQ(sink_.messages, (std::vector<Message>{kRefused, kSomeFailed}));
  // The refusal names the file as the shell gave it; the summary names none.
  EXPECT_EQ(sink_.files, (std::vector<std::string>{Utf8FromPath(note), ""}));
  EXPECT_TRUE(form->had_error());
  // Each bitmap gets a JPEG with the same stem beside it. The text file gets nothing.
  EXPECT_EQ(FileNamesIn(scratch_.Path()),
            (std::vector<std::string>{"メモ.txt", "写真 一.bmp", "写真 一.jpg", "画像②.bmp", "画像②.jpg"}));
  // For 160 x 40 the corner probe reads (152, 34), and for 120 x 50 it reads (112, 44).
  for (const auto& [path, width, height] : {std::tuple{first, 160, 40}, std::tuple{second, 120, 50}}) {
    auto jpeg = path;
    const DecodedJpeg decoded = DecodeJpeg(ReadWholeFile(jpeg.replace_extension(".jpg")));
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    // The notice sits on a white cell in the bottom-right corner; the top-left stays green.
    EXPECT_GT(GetRValue(decoded.At(width - 8, height - 6)), 200);
    EXPECT_LT(GetRValue(decoded.At(2, 2)), 60);
  }
  // The work picture took the last picture's size.
  EXPECT_EQ(form->Image2Size().cx, 120);
  EXPECT_EQ(form->Image2Size().cy, 50);
}

// With nothing refused or failed, the only box is kAllDone and no error flag is left set.
TEST_F(MainWindowTest, DropOfOnlyBitmapsReportsAllDone) {
  auto form = OpenForm();
  Drop(*form, {Bmp("一.bmp", 30, 20)});
  EXPECT_EQ(sink_.messages, (std::vector<Message>{kAllDone}));
  EXPECT_FALSE(form->had_error());
  EXPECT_TRUE(std::filesystem::exists(scratch_.Path() / PathFromUtf8("一.jpg")));
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndShortcuts) {
  auto form = OpenForm();
  HMENU bar = ::GetMenu(form->Handle());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(::GetMenuItemCount(bar), 3);
  const auto caption = [](HMENU menu, UINT position) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return Utf8FromWide(text);
  };
  EXPECT_EQ(caption(bar, 0), "ファイル(&F)");
  EXPECT_EQ(caption(bar, 1), "ツール(&T)");
  EXPECT_EQ(caption(bar, 2), "ヘルプ(&H)");
  EXPECT_EQ(caption(::GetSubMenu(bar, 0), 0), "終了(&X)\tCtrl+Q");
  EXPECT_EQ(caption(::GetSubMenu(bar, 1), 0), "プログラム設定(&S)...\tCtrl+S");
  EXPECT_EQ(caption(::GetSubMenu(bar, 2), 0), "バージョン情報(&A)...\tCtrl+A");

  // The client area is checked, not the frame, so the borders of the theme in use do not matter.
  RECT client{};
  ::GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 194);
  EXPECT_EQ(client.bottom, 123);
  EXPECT_EQ(WindowText(form->Handle()), "Talvo Image Tool");
  const auto style = static_cast<DWORD>(::GetWindowLongW(form->Handle(), GWL_STYLE));
  // There is no minimize box, no maximize box and no sizing border, but the system menu and its
  // close box stay.
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);
}

TEST_F(MainWindowTest, CtrlQLeavesWithoutWritingTheIni) {
  auto form = OpenForm();
  MSG key{form->Handle(), WM_KEYDOWN, 'Q', 0, 0, {}};
  // The shortcut needs Ctrl held: the accelerator table reads the key state.
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  // In the keyboard state array the high bit 0x80 marks a key as down.
  state[VK_CONTROL] = 0x80;
  ::SetKeyboardState(state);
  const bool translated = form->TranslateShortcut(key);
  // Clears Ctrl again so the thread's keyboard state does not leak into later tests.
  state[VK_CONTROL] = 0;
  ::SetKeyboardState(state);
  EXPECT_TRUE(translated);
  EXPECT_TRUE(form->Exiting());
  MSG quit{};
  // Leaving posts WM_QUIT to this thread's queue. Removing it keeps it from ending a later modal
  // loop.
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // Destroying the form is the last chance for it to write, and still no INI file appears.
  form.reset();
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(IniPath())));
}

TEST_F(MainWindowTest, ExitCommandWritesNothingAndCloseBoxWritesEverything) {
  {
    auto form = OpenForm();
    ::SendMessageW(form->Handle(), WM_COMMAND, TForm1::CommandExit, 0);
    EXPECT_TRUE(form->Exiting());
    MSG quit{};
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  }
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(IniPath())));

  auto form = OpenForm();
  // These values differ from the start values, so finding them in the file shows that the close
  // box saves the live record.
  form->setting.font_name = "ＭＳ 明朝";
  form->setting.format = 1;
  // The close box, the system menu and Alt+F4 all arrive as SC_CLOSE.
  ::SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(::IsWindow(form->Handle()));
  MSG quit{};
  EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  const TIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadString("font", "name", ""), "ＭＳ 明朝");
  EXPECT_EQ(ini.ReadInteger("save", "format", -1), 1);
  // Fields left untouched are written too, with the record's starting values.
  EXPECT_EQ(ini.ReadInteger("save", "imagequality", -1), 10);
  EXPECT_EQ(ini.ReadInteger("colors", "back_color", -1), 16777215);
}

TEST_F(MainWindowTest, SavedFramePositionComesBackAsItWasSaved) {
  // The INI file is written before the form opens, so the constructor reads this position.
  WriteIni("[window]\r\nleft=150\r\ntop=90\r\n");
  {
    auto form = OpenForm();
    RECT frame{};
    ::GetWindowRect(form->Handle(), &frame);
    EXPECT_EQ(frame.left, 150);
    EXPECT_EQ(frame.top, 90);
    ::SetWindowPos(form->Handle(), nullptr, 210, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  }
  // WM_CLOSE saves the frame where SetWindowPos moved it, not where it opened.
  const TIniFile saved(IniPath());
  EXPECT_EQ(saved.ReadInteger("window", "left", -1), 210);
  EXPECT_EQ(saved.ReadInteger("window", "top", -1), 130);

  // A second form reads back the position the first one saved.
  auto again = OpenForm();
  RECT frame{};
  ::GetWindowRect(again->Handle(), &frame);
  EXPECT_EQ(frame.left, 210);
  EXPECT_EQ(frame.top, 130);
}

TEST_F(MainWindowTest, RestoreOffOpensAtTheDesignedPosition) {
  // Position=0 under [basic] turns restoring off, so the saved [window] values are ignored.
  WriteIni("[basic]\r\nPosition=0\r\n[window]\r\nleft=150\r\ntop=90\r\n");
  auto form = OpenForm();
  RECT frame{};
  ::GetWindowRect(form->Handle(), &frame);
  EXPECT_EQ(frame.left, TForm1::kDesignedLeft);
  EXPECT_EQ(frame.top, TForm1::kDesignedTop);
}

TEST_F(MainWindowTest, SavedPositionOffEveryMonitorComesBackOnScreen) {
  // These coordinates lie on no monitor. Only the work area's left, top and bottom are checked,
  // since the frame may still run past its right edge.
  WriteIni("[window]\r\nleft=-30000\r\ntop=40000\r\n");
  auto form = OpenForm();
  RECT frame{};
  ::GetWindowRect(form->Handle(), &frame);
  RECT screen{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  EXPECT_GE(frame.left, screen.left);
  EXPECT_GE(frame.top, screen.top);
  EXPECT_LT(frame.top, screen.bottom);
}

TEST_F(MainWindowTest, VersionComesFromTheResource) {
  auto form = OpenForm();
  // The resource version must match the version the build was made with.
  EXPECT_EQ(form->setting.version, TALVO_PROJECT_VERSION);
}

}  // namespace
}  // namespace talvo::test
