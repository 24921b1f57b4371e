/*
 * Provides a child window that leaves all drawing to a stored Painter. The constructor registers
 * the shared class, creates the window and stores `this` in GWLP_USERDATA, and the static
 * Procedure routes each message back to the object through that pointer. WM_PAINT and
 * WM_PRINTCLIENT both call the painter with the client rectangle. Button-up messages go to
 * OnMouseUp, and with clickThrough set, hit testing reports HTTRANSPARENT. The destructor clears
 * the pointer before destroying the window, so later messages fall to DefWindowProcW.
 */
#include "app/win32/PaintedControl.h"

#include <windowsx.h>

#include "app/win32/Handles.h"
#include "app/win32/WindowClass.h"

namespace talvo::win32 {

namespace {
constexpr const wchar_t* kClassName = L"TalvoPaintedControl";

}  // namespace

PaintedControl::PaintedControl(HWND parent, int id, const RECT& bounds, Painter painter, bool clickThrough)
    : painter_(std::move(painter)), clickThrough_(clickThrough) {
  RegisterWindowClass(kClassName, Procedure);
  // Messages sent while CreateWindowExW runs arrive before the pointer is stored, so Procedure
  // passes them to DefWindowProcW.
  window_ = ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                              bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

PaintedControl::~PaintedControl() {
  if (::IsWindow(window_)) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

LRESULT CALLBACK PaintedControl::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PaintedControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT PaintedControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  RECT client{};
  ::GetClientRect(window_, &client);
  switch (message) {
    case WM_ERASEBKGND:
      // Nonzero tells Windows the background is already erased, so nothing is filled before the
      // painter draws.
      return 1;
    case WM_PAINT: {
      const PaintScope paint(window_);
      if (painter_) painter_(paint.Dc(), client);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (painter_) painter_(reinterpret_cast<HDC>(wParam), client);
      return 0;
    case WM_NCHITTEST:
      // Mouse messages then go to the sibling window beneath, which lets a label over a picture
      // pass clicks to the picture.
      if (clickThrough_) return HTTRANSPARENT;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (OnMouseUp) OnMouseUp(message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace talvo::win32
