#pragma once
// TForm1: the main window. Owns the live settings record, takes file drops
// and hands them to the pipeline, and opens the two dialogs.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/MessageSink.h"
#include "app/core/setting_common.h"
#include "app/win32/BoxMessageSink.h"
#include "app/win32/DropProgress.h"
#include "app/win32/Handles.h"
#include "app/win32/ProgramPictures.h"

namespace talvo::win32 {

class TSettingForm;
class TVersionDialog;

class TForm1 {
 public:
  // Menu command ids; the two menus share them.
  enum : int { CommandExit = 40001, CommandSetting, CommandAbout };
  static constexpr int kDesignedLeft = 192;
  static constexpr int kDesignedTop = 107;
  static constexpr SIZE kClientSize{194, 123};

  // exePath names the program file whose version is shown; iniPath the
  // settings file read now and written when the window is closed.
  TForm1(std::string exePath, std::string iniPath);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return window_; }
  // Shows the window and runs the message loop until the program ends;
  // returns the exit status.
  int Run(const std::vector<std::string>& initialPaths = {});
  // Translates the menu shortcuts of message; true when it was one.
  bool TranslateShortcut(MSG& message) const;

  // The live settings record.
  KirrunSetting setting;

  void FormCreate();
  void FormClose();
  void Exit1Click();
  void SettingClick();
  void About1Click();
  // Runs the pipeline over the paths in order; the summary follows the last.
  void DropFiles(const std::vector<std::string>& paths);

  bool had_error() const { return had_error_; }
  // True once 終了 has asked the program to end.
  bool Exiting() const { return exiting_; }
  int dropProgressDelayMs = DropProgress::kShowAfterMs;
  // Where message boxes go; nullptr restores the window's own boxes. The
  // sink is borrowed.
  void SetMessageSink(MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxes_; }
  // Run on each dialog before it shows (lets tests drive them).
  std::function<void(TSettingForm&)> PrepareSettingForm;
  std::function<void(TVersionDialog&)> PrepareVersionDialog;
  // Run on each progress window update while it shows.
  std::function<void(DropProgress&)> OnDropProgress;
  // The work picture's size after the last drop.
  SIZE Image2Size() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateMenus();
  void FitClientArea();
  void Paint();
  void OnCommand(int id);

  std::string exePath_;
  std::string iniPath_;
  HWND window_ = nullptr;
  HWND image2_ = nullptr;
  MenuHandle popupMenu1_;
  AcceleratorHandle shortcuts_;
  ScreenPicture background_;
  IconHandle icon_;
  BoxMessageSink boxes_;
  MessageSink* sink_ = &boxes_;
  bool had_error_ = false;
  bool dropping_ = false;
  bool exiting_ = false;
};

}  // namespace talvo::win32
