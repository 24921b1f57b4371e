#pragma once
// A modal dialog whose controls are laid out in pixels: the dialog manager
// runs it (Tab, Escape, the close box), the subclass creates the controls
// when it opens and answers their notifications.
#include <windows.h>

#include <functional>
#include <string>

#include "app/win32/Handles.h"

namespace talvo::win32 {

// Results a dialog ends its modal loop with: the OK and Cancel buttons' ids.
inline constexpr int kModalResultOk = IDOK;
inline constexpr int kModalResultCancel = IDCANCEL;

// One control: window class, text (UTF-8), id, style bits, place in pixels.
struct ControlLayout {
  const wchar_t* windowClass;
  const char* text;
  int id;
  DWORD style;
  int left;
  int top;
  int width;
  int height;
};

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Shows the dialog over owner (centred on it) until it ends; returns the
  // result it ended with.
  INT_PTR ShowModal(HWND owner);
  // The dialog window while it is shown.
  HWND Handle() const { return window_; }
  HWND Control(int id) const { return ::GetDlgItem(window_, id); }

  // Runs once the dialog shows, from its own modal loop (lets tests drive it).
  std::function<void(HWND dialog)> WhileShown;

 protected:
  // caption (UTF-8); client: the client area's size in pixels.
  ModalDialog(std::string caption, SIZE client);

  // Creates the controls and loads them; the dialog is not yet visible.
  virtual void OnCreate() = 0;
  // WM_COMMAND from a control; true when handled.
  virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }
  // Any other message; true when handled (result in *result).
  virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, INT_PTR* /*result*/) { return false; }

  // Creates a child control in the dialog font.
  HWND AddControl(const ControlLayout& layout);
  void EndWith(INT_PTR result) { ::EndDialog(window_, result); }
  HFONT DialogFont() const { return font_.Get(); }
  void SetText(int id, const std::string& text) const;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Place(HWND owner);

  std::string caption_;
  SIZE client_;
  HWND window_ = nullptr;
  FontHandle font_;
};

// Sizes a static text control to its text in its font.
void FitToText(HWND control);

}  // namespace talvo::win32
