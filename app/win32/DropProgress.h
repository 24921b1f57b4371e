#pragma once
// Progress of a long drop: a window that appears once a drop has run for
// about half a second, shows "n / m ファイル" for the file in hand with its
// name on a second line and a bar for that file's percent. It shows only
// while a file is converted: the drop closes it before each message box. Its キャンセル
// button (or Escape, or its close box) asks the drop to stop. While it shows,
// the owner takes no input.
#include <windows.h>

#include <chrono>
#include <string>

#include "app/win32/Handles.h"

namespace talvo::win32 {

class DropProgress {
 public:
  static constexpr int kShowAfterMs = 500;
  enum : int { LabelId = 100, BarId, CancelId = IDCANCEL };

  explicit DropProgress(HWND owner, int showAfterMs = kShowAfterMs);
  ~DropProgress();
  DropProgress(const DropProgress&) = delete;
  DropProgress& operator=(const DropProgress&) = delete;

  // Reports the file in hand (number from 1 of total, its path as given, its
  // percent done) and handles the messages waiting, the window's button
  // included.
  void Update(int number, int total, const std::string& path, int percent);
  // Closes the window (before a message box); the next Update opens it again.
  void Close();
  bool Cancelled() const { return cancelled_; }
  // The window while it shows.
  HWND Window() const { return window_.Get(); }
  // The label's text for the file in hand.
  static std::string LabelText(int number, int total, const std::string& path);

 private:
  void Open();
  void PumpMessages();
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND owner_;
  std::chrono::milliseconds showAfter_;
  std::chrono::steady_clock::time_point start_;
  WindowHandle window_;
  FontHandle font_;
  bool cancelled_ = false;
};

}  // namespace talvo::win32
