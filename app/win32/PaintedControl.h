#pragma once
// A child window that draws itself through a function: the pictures, the
// colour swatches and the settings dialog's preview label. It answers
// WM_PRINTCLIENT like WM_PAINT, so what it shows can be drawn into any DC.
#include <windows.h>

#include <functional>

namespace talvo::win32 {

class PaintedControl {
 public:
  using Painter = std::function<void(HDC dc, const RECT& client)>;
  // message: WM_LBUTTONUP, WM_RBUTTONUP or WM_MBUTTONUP; x and y in the
  // control's client coordinates.
  using MouseUp = std::function<void(UINT message, int x, int y)>;

  // clickThrough: mouse input goes to the window beneath.
  PaintedControl(HWND parent, int id, const RECT& bounds, Painter painter, bool clickThrough = false);
  ~PaintedControl();
  PaintedControl(const PaintedControl&) = delete;
  PaintedControl& operator=(const PaintedControl&) = delete;

  HWND Handle() const { return window_; }
  void Repaint() const { ::InvalidateRect(window_, nullptr, TRUE); }
  MouseUp OnMouseUp;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  Painter painter_;
  bool clickThrough_;
};

}  // namespace talvo::win32
