/*
 * Builds and runs the main window. The constructor loads the background and icon, registers the
 * class and creates the window, passing `this` so that Procedure binds it at WM_NCCREATE. It then
 * adds a hidden static child that records the work picture's size, builds the menus and shortcuts,
 * fixes the client size and loads the saved settings. Run shows the window and pumps messages,
 * offering each to the shortcuts first. Files dropped from the shell or passed to Run go through
 * DropPipeline with a progress window, and while one runs, dropping_ blocks further drops and menu
 * commands. Closing the window saves settings; the Exit command does not.
 */
#include "app/win32/Unit1.h"

#include <shellapi.h>

#include <array>

#include "app/core/DropPipeline.h"
#include "app/core/SettingsStore.h"
#include "app/win32/DroppedFiles.h"
#include "app/win32/FileVersion.h"
#include "app/win32/ResourceIds.h"
#include "app/win32/Unit2.h"
#include "app/win32/Version.h"
#include "app/win32/WindowClass.h"
#include "app/win32/WindowPlacement.h"
#include "platform/io/win32/TemporaryFiles.h"
#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr const wchar_t* kClassName = L"TalvoForm1";
constexpr const char* kCaption = "Talvo Image Tool";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// Only the starting size matters after creation: DropFiles resizes this control after each drop
// and leaves its position alone.
constexpr RECT kImage2Designed{24, 8, 24 + 105, 8 + 105};

struct MenuItem {
  int command;
  const char* caption;
};
// Each caption carries an & mnemonic and, after the tab, the shortcut text drawn at the menu's
// right edge; the keys themselves work through the accelerator table built in CreateMenus.
constexpr MenuItem kExit{TForm1::CommandExit, "終了(&X)\tCtrl+Q"};
constexpr MenuItem kSetting{TForm1::CommandSetting, "プログラム設定(&S)...\tCtrl+S"};
constexpr MenuItem kAbout{TForm1::CommandAbout, "バージョン情報(&A)...\tCtrl+A"};

void Append(HMENU menu, const MenuItem& item) {
  ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.command), WideFromUtf8(item.caption).c_str());
}

void AppendSubmenu(HMENU bar, const char* caption, const MenuItem& item) {
  // Once appended, the submenu belongs to the bar and is destroyed with it.
  HMENU submenu = ::CreatePopupMenu();
  Append(submenu, item);
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), WideFromUtf8(caption).c_str());
}

}  // namespace

TForm1::TForm1(std::string exePath, std::string iniPath) : exePath_(std::move(exePath)), iniPath_(std::move(iniPath)) {
  background_ = LoadScreenPicture(TALVO_PICTURE_BACKGROUND);
  icon_ = IconFromPixels(LoadPicturePixels(TALVO_PICTURE_ICON));
  RegisterWindowClass(kClassName, Procedure, ::GetSysColorBrush(COLOR_BTNFACE), icon_.Get());
  // AdjustWindowRectEx with TRUE allows for a single-row menu bar; FitClientArea corrects the size
  // once the real menus exist.
  RECT frame{0, 0, kClientSize.cx, kClientSize.cy};
  ::AdjustWindowRectEx(&frame, kStyle, TRUE, 0);
  // `this` reaches Procedure through lpCreateParams, which sets window_ during WM_NCCREATE before
  // CreateWindowExW returns.
  window_ = ::CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, WideFromUtf8(kCaption).c_str(), kStyle, kDesignedLeft,
                              kDesignedTop, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.Get()));
  // Without WS_VISIBLE, this control is never shown; it only keeps the size of the pipeline's work
  // bitmap for Image2Size.
  image2_ =
      ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, kImage2Designed.left, kImage2Designed.top,
                        kImage2Designed.right - kImage2Designed.left, kImage2Designed.bottom - kImage2Designed.top,
                        window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  // The menus must exist before FitClientArea measures the client area, and FormCreate comes last
  // so that a saved position overrides the designed one.
  CreateMenus();
  FitClientArea();
  FormCreate();
}

TForm1::~TForm1() {
  if (::IsWindow(window_)) {
    // Leaving without WM_CLOSE: nothing is saved on this path.
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

void TForm1::CreateMenus() {
  HMENU bar = ::CreateMenu();
  AppendSubmenu(bar, "ファイル(&F)", kExit);
  AppendSubmenu(bar, "ツール(&T)", kSetting);
  AppendSubmenu(bar, "ヘルプ(&H)", kAbout);
  // The window owns its menu bar and destroys it with itself.
  ::SetMenu(window_, bar);

  // This menu is attached to no window, so popupMenu1_ owns it.
  popupMenu1_.Reset(::CreatePopupMenu());
  Append(popupMenu1_.Get(), kSetting);
  ::AppendMenuW(popupMenu1_.Get(), MF_SEPARATOR, 0, nullptr);
  Append(popupMenu1_.Get(), kAbout);
  ::AppendMenuW(popupMenu1_.Get(), MF_SEPARATOR, 0, nullptr);
  Append(popupMenu1_.Get(), kExit);

  std::array<ACCEL, 3> keys{{
      {FVIRTKEY | FCONTROL, 'Q', CommandExit},
      {FVIRTKEY | FCONTROL, 'S', CommandSetting},
      {FVIRTKEY | FCONTROL, 'A', CommandAbout},
  }};
  // Ctrl+Q, Ctrl+S and Ctrl+A send the same command ids as the menu items, through WM_COMMAND with
  // lParam 0.
  shortcuts_.Reset(::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
}

void TForm1::FitClientArea() {
  // The menu bar may take more than one row; the client area stays as designed.
  RECT client{};
  ::GetClientRect(window_, &client);
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  // Example: a 210 x 190 frame whose client area came out 194 x 104 because the menu wrapped grows
  // to 210 x (190 + 123 - 104) = 209.
  const int width = (frame.right - frame.left) + kClientSize.cx - client.right;
  const int height = (frame.bottom - frame.top) + kClientSize.cy - client.bottom;
  ::SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::FormCreate() {
  ::DragAcceptFiles(window_, TRUE);
  // The version comes from the program file's version resource and is placed in the record before
  // the saved settings are loaded.
  setting.version = ResourceFileVersion(exePath_);
  // Without a saved position, the window stays at its designed place.
  if (const auto saved = LoadSettings(iniPath_, setting)) MoveFrameOnScreen(window_, saved->left, saved->top);
}

void TForm1::FormClose() {
  const POINT frame = FramePosition(window_);
  // The frame's top-left is saved with the settings, for FormCreate to restore on the next start.
  SaveSettings(iniPath_, setting, WindowPosition{frame.x, frame.y});
}

void TForm1::Exit1Click() {
  // Leaves the message loop without closing the window, so nothing is saved.
  exiting_ = true;
  ::PostQuitMessage(0);
}

void TForm1::SettingClick() {
  // The dialog edits a copy, so the live record changes only when the dialog ends with OK; any
  // other result discards the edits.
  TSettingForm dialog;
  dialog.setting = setting;
  if (PrepareSettingForm) PrepareSettingForm(dialog);
  if (dialog.ShowModal(window_) == kModalResultOk) setting = dialog.setting;
}

void TForm1::About1Click() {
  TVersionDialog dialog;
  dialog.setting = setting;
  // The result is ignored, because this dialog changes nothing.
  if (PrepareVersionDialog) PrepareVersionDialog(dialog);
  dialog.ShowModal(window_);
}

void TForm1::DropFiles(const std::vector<std::string>& paths) {
  // The progress window and message boxes run while the pipeline works, so WM_DROPFILES and menu
  // commands can arrive; Handle and OnCommand ignore them while this flag is set.
  dropping_ = true;
  // Declared before the sink wrapper and the pipeline, so it outlives both of the references they
  // hold to it.
  DropProgress progress(window_, dropProgressDelayMs);
  SinkWithPrelude sink(*sink_, [&progress] { progress.Close(); });
  DropPipeline pipeline(setting, sink);
  // Each report updates the window, shows it to OnDropProgress only while the window exists, and
  // turns a cancel click into pipeline.Cancel().
  pipeline.OnProgress = [this, &progress, &pipeline](int number, int total, const std::string& path, int percent) {
    progress.Update(number, total, path, percent);
    if (progress.Window() != nullptr && OnDropProgress) OnDropProgress(progress);
    if (progress.Cancelled()) pipeline.Cancel();
  };
  pipeline.DropFiles(paths);
  // Read after the run. image2_ then takes the work bitmap's size, which Image2Size reports.
  had_error_ = pipeline.had_error();
  ::SetWindowPos(image2_, nullptr, 0, 0, pipeline.WorkBitmap().Width(), pipeline.WorkBitmap().Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  dropping_ = false;
}

SIZE TForm1::Image2Size() const {
  RECT bounds{};
  ::GetWindowRect(image2_, &bounds);
  return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

int TForm1::Run(const std::vector<std::string>& initialPaths) {
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  // Paths given at start are handled with the window already shown, before the loop takes any
  // message.
  if (!initialPaths.empty()) DropFiles(initialPaths);
  MSG message{};
  // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop; after WM_QUIT,
  // wParam holds the PostQuitMessage code, 0 on every path here.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TranslateShortcut(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

bool TForm1::TranslateShortcut(MSG& message) const {
  // Once the window is destroyed, shortcuts are no longer translated while the loop drains.
  return ::IsWindow(window_) && ::TranslateAcceleratorW(window_, shortcuts_.Get(), &message) != 0;
}

LRESULT CALLBACK TForm1::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message that carries lpCreateParams. Messages before it find no
  // pointer and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      {
        // The drop handle is released before the files are handled.
        const DropScope release(drop);
        // DropScope releases the handle at the end of this block, so the paths are copied out
        // first.
        paths = DroppedPaths(drop);
      }
      // A drop that arrives during another drop, or that holds no paths, is ignored.
      if (!dropping_ && !paths.empty()) DropFiles(paths);
      return 0;
    }
    case WM_CONTEXTMENU: {
      // The screen coordinates are signed, and the cast through short keeps negative values on
      // monitors left of or above the primary one.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // (-1, -1) comes from the keyboard (Shift+F10 or the menu key), so the menu opens at the
      // client area's top-left.
      if (at.x == -1 && at.y == -1) {
        at = POINT{0, 0};
        ::ClientToScreen(window_, &at);
      }
      ::TrackPopupMenu(popupMenu1_.Get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
      return 0;
    }
    case WM_COMMAND:
      // Menus and accelerators send lParam 0; notifications from child controls carry the
      // control's handle and are ignored.
      if (lParam == 0) OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      // Close box, system menu and Alt+F4.
      FormClose();
      ::DestroyWindow(window_);
      return 0;
    case WM_ENDSESSION:
      // Logging off or shutting down ends the process once this returns, in
      // the middle of a drop too: no temporary file may outlive it.
      if (wParam) RemoveTemporaryFilesForExit();
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

void TForm1::OnCommand(int id) {
  // While a drop runs, commands are ignored, so no dialog opens and no quit is posted in the
  // middle of it.
  if (dropping_) return;
  switch (id) {
    case CommandExit:
      Exit1Click();
      break;
    case CommandSetting:
      SettingClick();
      break;
    case CommandAbout:
      About1Click();
      break;
    default:
      break;
  }
}

void TForm1::Paint() {
  const PaintScope paint(window_);
  // The background is drawn at its own size from the client's top-left; anything beyond it keeps
  // the class brush.
  DrawPicture(paint.Dc(), background_, 0, 0);
}

}  // namespace talvo::win32
