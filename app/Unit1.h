#pragma once
// TForm1: the main window. Owns the live settings record, takes file drops
// and hands them to the pipeline, and opens the two dialogs.
#include <QMainWindow>
#include <QMenu>
#include <string>
#include <vector>

#include "app/DropProgress.h"
#include "app/QtMessageSink.h"
#include "app/core/MessageSink.h"
#include "app/core/setting_common.h"
#include "ui_Unit1.h"

namespace talvo {

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Designed position of the window's frame when no saved one applies. A
  // position, designed or saved, is the frame's top-left corner; one that
  // would leave the title bar off the screens is moved onto the nearest.
  static constexpr int kDesignedLeft = 192;
  static constexpr int kDesignedTop = 107;

  // exePath names the program file whose version is shown; iniPath the
  // settings file read now and written when the window is closed.
  TForm1(std::string exePath, std::string iniPath, QWidget* parent = nullptr);
  ~TForm1() override;

  // The live settings record.
  KirrunSetting setting;

  Ui::TForm1 ui;
  QMenu* PopupMenu1;

  // Takes drops, fills the version, reads the INI file and places the window.
  void FormCreate();
  // Writes the settings and the frame's position to the INI file.
  void FormClose();
  // Quits at once, without writing the INI file.
  void Exit1Click();
  // Opens the settings dialog on a copy of the record; OK takes the copy.
  void SettingClick();
  // Opens the about dialog.
  void About1Click();
  // Runs the pipeline over the paths in order; the summary follows the last.
  void DropFiles(const std::vector<std::string>& paths);

  bool had_error() const { return had_error_; }
  // How long a drop runs before its progress (and its キャンセル button) shows.
  int dropProgressDelayMs = DropProgress::kShowAfterMs;
  // Where message boxes go; nullptr restores the window's own boxes. The
  // sink is borrowed.
  void SetMessageSink(MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxes_; }

 signals:
  // Emitted after a drop's summary has been shown.
  void DropFinished();

 protected:
  // Checks the frame against the screens once the window manager has framed it.
  bool event(QEvent* event) override;
  // The close box, the system menu or Alt+F4: FormClose, unless Exit1Click ran.
  void closeEvent(QCloseEvent* event) override;
  // Accepts a drag that carries local files, unless a drop is under way.
  void dragEnterEvent(QDragEnterEvent* event) override;
  // Hands the dropped local files to DropFiles from the event loop.
  void dropEvent(QDropEvent* event) override;

 private:
  // Puts the window frame's top-left corner at `at` (screen coordinates), or
  // as near as keeps the title bar on a screen.
  void PlaceFrame(const QPoint& at);
  // Once the window manager has framed the shown window: moves a frame whose
  // title bar is off the screens back onto them.
  void CheckFrameOnScreen();

  std::string exePath_;
  std::string iniPath_;
  QtMessageSink boxes_;
  MessageSink* sink_ = &boxes_;
  bool had_error_ = false;
  bool dropping_ = false;
  bool exiting_ = false;
  bool frameChecked_ = true;
};

}  // namespace talvo
