/*
 * Runs dialogs built in code on a template with no controls. ShowModal passes the object through
 * DialogBoxIndirectParamW; Procedure stores it in DWLP_USER at WM_INITDIALOG and forwards every
 * later message to Handle. Handle sets the caption and font, sizes and centres the dialog, and
 * calls OnCreate to add the controls. It then posts itself a message so that WhileShown runs once
 * the dialog is on screen; other messages go to OnCommand and OnMessage.
 */
#include "app/win32/ModalDialog.h"

#include <array>

#include "app/win32/WindowFonts.h"
#include "platform/io/win32/WideText.h"

namespace talvo::win32 {

namespace {
constexpr UINT kShownMessage = WM_APP + 1;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// A dialog template without controls; its size is set in pixels once created.
struct alignas(DWORD) EmptyTemplate {
  DLGTEMPLATE header{kDialogStyle, 0, 0, 0, 0, 0, 0};
  // Three zero words after the header mean no menu, the default dialog class and an empty title;
  // alignas keeps the header on the DWORD boundary that templates need.
  std::array<WORD, 3> menuClassTitle{0, 0, 0};
};

std::wstring WindowTextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  // The buffer is sized for the text plus the terminator, then cut to the count GetWindowTextW
  // copied, so a window without text gives "".
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}
}  // namespace

ModalDialog::ModalDialog(std::string caption, SIZE client)
    : caption_(std::move(caption)), client_(client), font_(MakePixelFont(kDialogFace, kWindowFontPixels)) {}

INT_PTR ModalDialog::ShowModal(HWND owner) {
  const EmptyTemplate layout;
  const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &layout.header, owner, Procedure,
                                                   reinterpret_cast<LPARAM>(this));
  // window_ is cleared once the modal loop returns, because the window no longer exists.
  window_ = nullptr;
  return result;
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<ModalDialog*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_ = window;
  }
  // Messages that arrive before WM_INITDIALOG find no object in DWLP_USER and return FALSE for
  // default handling.
  auto* self = reinterpret_cast<ModalDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) return FALSE;
  return self->Handle(message, wParam, lParam);
}

INT_PTR ModalDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowTextW(window_, WideFromUtf8(caption_).c_str());
      ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
      Place(::GetWindow(window_, GW_OWNER));
      OnCreate();
      ::PostMessageW(window_, kShownMessage, 0, 0);
      return TRUE;
    case kShownMessage:
      if (WhileShown) WhileShown(window_);
      return TRUE;
    case WM_CLOSE:
      // The close box ends the dialog as its Cancel button does.
      EndWith(kModalResultCancel);
      return TRUE;
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
    default:
      break;
  }
  INT_PTR result = 0;
  if (OnMessage(message, wParam, lParam, &result)) {
    ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
    // For the colour messages the brush itself is the return value; for all other messages the
    // result goes through DWLP_MSGRESULT, and TRUE reports the message as handled.
    return message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ? result : TRUE;
  }
  return FALSE;
}

void ModalDialog::Place(HWND owner) {
  RECT frame{0, 0, client_.cx, client_.cy};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(window_, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT over{};
  // With no owner, or when the owner's rectangle cannot be read, the dialog is centred on the work
  // area.
  if (owner == nullptr || !::GetWindowRect(owner, &over)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  }
  // For example, an owner spanning 0 to 1000 and a dialog 400 wide give left (1000 - 400) / 2 =
  // 300; a dialog wider than its owner starts left of the owner's edge.
  const int left = over.left + ((over.right - over.left) - width) / 2;
  const int top = over.top + ((over.bottom - over.top) - height) / 2;
  ::SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works only while window_ is set, from WM_INITDIALOG until ShowModal returns; each control takes
// the dialog's font.
HWND ModalDialog::AddControl(const ControlLayout& layout) {
  HWND control =
      ::CreateWindowExW(0, layout.windowClass, WideFromUtf8(layout.text).c_str(), WS_CHILD | WS_VISIBLE | layout.style,
                        layout.left, layout.top, layout.width, layout.height, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  return control;
}

void ModalDialog::SetText(int id, const std::string& text) const {
  ::SetWindowTextW(Control(id), WideFromUtf8(text).c_str());
}

// Resizes a control to fit its current text, measured in the control's own font, and keeps its
// position and z-order.
void FitToText(HWND control) {
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const SIZE size = MeasureText(font, Utf8FromWide(WindowTextOf(control)));
  ::SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace talvo::win32
