#pragma once
// Progress of a long drop: appears once a drop has run for about half a
// second and shows files done of files dropped (label) and the current file's
// percent (bar). Its キャンセル button (or Esc, or its close box) asks the
// drop to stop.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <memory>

namespace talvo {

class DropProgress {
 public:
  // How long a drop runs before its progress shows.
  static constexpr int kShowAfterMs = 500;

  explicit DropProgress(QWidget* owner, int showAfterMs = kShowAfterMs);
  ~DropProgress();
  DropProgress(const DropProgress&) = delete;
  DropProgress& operator=(const DropProgress&) = delete;

  // Reports work done and lets the display repaint and take its button's
  // clicks; the owner stays blocked while the display shows.
  void Update(int done, int total, int percent);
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
