#pragma once
// Progress of a long drop: appears once a drop has run for about half a
// second, and only while a file is converted. The label reads "1 / 6 ファイル"
// for the first of six files, the file's name on a second line; the bar shows
// that file's percent. Its キャンセル button (or Esc, or its close box) asks
// the drop to stop.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <memory>
#include <string>

namespace talvo {

class DropProgress {
 public:
  // How long a drop runs before its progress shows.
  static constexpr int kShowAfterMs = 500;

  explicit DropProgress(QWidget* owner, int showAfterMs = kShowAfterMs);
  ~DropProgress();
  DropProgress(const DropProgress&) = delete;
  DropProgress& operator=(const DropProgress&) = delete;

  // Reports the file in hand (number counted from 1, path as the file
  // system's bytes) and its percent; shows the display once the drop has run
  // long enough, lets it repaint and take its button's clicks. The owner
  // stays blocked while the display shows.
  void Update(int number, int total, const std::string& path, int percent);
  // Takes the display off the screen, as before any message box; the next
  // Update shows it again unless the drop was cancelled.
  void Close();
  // True once the user cancelled the display in this drop.
  bool Cancelled() const;
  // True once the display has been shown in this drop.
  bool Shown() const { return dialog_ != nullptr; }
  // The display, once shown.
  const QProgressDialog* Display() const { return dialog_.get(); }

 private:
  QPointer<QWidget> owner_;
  int showAfterMs_;
  QElapsedTimer clock_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace talvo
