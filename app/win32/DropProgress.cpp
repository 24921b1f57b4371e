/*
 * Implements the drop's progress window without a modal loop of its own. Each Update from the
 * converting code opens the window once the delay has passed, sets the label and bar, then drains
 * the thread's message queue, so the window repaints and its Cancel button, close box and Escape
 * key are noticed. Any of these sets cancelled_, which the drop reads through Cancelled; from then
 * on the window closes and later Updates do nothing. The window procedure finds the object through
 * the window's user data, which is set after creation and cleared on Close.
 */
#include "app/win32/DropProgress.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>

#include "app/win32/WindowClass.h"
#include "app/win32/WindowFonts.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr const wchar_t* kClassName = L"TalvoDropProgress";
constexpr const char* kProgressCaption = "変換中";
constexpr const char* kCancelCaption = "キャンセル";
constexpr int kPercentPerFile = 100;
constexpr SIZE kClientSize{320, 110};

// Only the last path component is shown; for example, a path ending in photos/a.bmp gives a.bmp.
std::string FileNameOf(const std::string& path) { return Utf8FromPath(PathFromUtf8(path).filename()); }
}  // namespace

DropProgress::DropProgress(HWND owner, int showAfterMs)
    : owner_(owner),
      showAfter_(showAfterMs),
      start_(std::chrono::steady_clock::now()),
      font_(MakePixelFont(kDialogFace, kWindowFontPixels)) {}

DropProgress::~DropProgress() { Close(); }

// For example, number 2, total 5 and a path ending in a.bmp give "2 / 5 ファイル" and, on the next
// line, "a.bmp".
std::string DropProgress::LabelText(int number, int total, const std::string& path) {
  return std::to_string(number) + " / " + std::to_string(total) + " ファイル\n" + FileNameOf(path);
}

void DropProgress::Update(int number, int total, const std::string& path, int percent) {
  if (cancelled_) return;
  if (!window_) {
    // Until the delay has passed since construction nothing shows, so short drops never open the
    // window; the first call after the delay opens it.
    if (std::chrono::steady_clock::now() - start_ < showAfter_) return;
    Open();
  }
  ::SetDlgItemTextW(window_.Get(), LabelId, WideFromUtf8(LabelText(number, total, path)).c_str());
  ::SendDlgItemMessageW(window_.Get(), BarId, PBM_SETPOS, static_cast<WPARAM>(std::clamp(percent, 0, kPercentPerFile)),
                        0);
  PumpMessages();
}

void DropProgress::Open() {
  RegisterWindowClass(kClassName, Procedure, ::GetSysColorBrush(COLOR_BTNFACE));
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, kClientSize.cx, kClientSize.cy};
  ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  RECT over{};
  ::GetWindowRect(owner_, &over);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // The window is centred over the owner's window rectangle; for example, an owner 800 wide with
  // its left edge at 100 and a window 336 wide give a left edge of 100 + (800 - 336) / 2 = 332.
  window_.Reset(::CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, WideFromUtf8(kProgressCaption).c_str(), style,
                                  over.left + ((over.right - over.left) - width) / 2,
                                  over.top + ((over.bottom - over.top) - height) / 2, width, height, owner_, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr));
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Each control takes the dialog font. The last two RECT fields are passed to CreateWindowExW as
  // width and height, not as right and bottom.
  const auto add = [this](const wchar_t* windowClass, const char* text, int id, DWORD style, RECT place) {
    HWND control =
        ::CreateWindowExW(0, windowClass, WideFromUtf8(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                          place.top, place.right, place.bottom, window_.Get(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  };
  add(L"STATIC", "", LabelId, SS_LEFT | SS_NOPREFIX, RECT{12, 10, 296, 30});
  add(PROGRESS_CLASSW, "", BarId, 0, RECT{12, 46, 296, 16});
  add(L"BUTTON", kCancelCaption, CancelId, WS_TABSTOP | BS_PUSHBUTTON, RECT{122, 74, 75, 25});
  ::SendDlgItemMessageW(window_.Get(), BarId, PBM_SETRANGE32, 0, kPercentPerFile);
  // Modal to the owner while it shows.
  ::EnableWindow(owner_, FALSE);
  ::ShowWindow(window_.Get(), SW_SHOWNORMAL);
  ::UpdateWindow(window_.Get());
}

void DropProgress::Close() {
  if (!window_) return;
  // The owner takes input again before the window goes, so that it becomes
  // the active window rather than some other program's.
  ::EnableWindow(owner_, TRUE);
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void DropProgress::PumpMessages() {
  MSG message{};
  // Every waiting message of the thread is dispatched, not only this window's, so the disabled
  // owner still repaints during the drop.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the outer loop, which ends the program after the drop.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // Escape goes to the focused control rather than to the window procedure, so it is caught here
    // while still in the queue.
    if (window_ && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        (message.hwnd == window_.Get() || ::IsChild(window_.Get(), message.hwnd))) {
      cancelled_ = true;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // Once cancelled, the window closes, and Update then returns at once, so the window never opens
  // again.
  if (cancelled_) Close();
}

LRESULT CALLBACK DropProgress::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The user data is zero before Open sets it and after Close clears it; messages arriving then
  // get default handling.
  auto* self = reinterpret_cast<DropProgress*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    // Cancel, whose id is IDCANCEL, and the close box only set the flag. Returning 0 keeps
    // DefWindowProcW from destroying the window on WM_CLOSE, so it stays until PumpMessages closes
    // it through window_.
    if ((message == WM_COMMAND && LOWORD(wParam) == CancelId) || message == WM_CLOSE) {
      self->cancelled_ = true;
      return 0;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace talvo::win32
