#pragma once
// TVersionDialog: the about dialog. Reads only the record's version text.
#include <memory>

#include "app/core/setting_common.h"
#include "app/win32/ModalDialog.h"
#include "app/win32/PaintedControl.h"
#include "app/win32/ProgramPictures.h"

namespace talvo::win32 {

class TVersionDialog : public ModalDialog {
 public:
  // Control ids.
  enum : int { Panel1 = 100, SoftIcon, SoftNameLabel, VersionLabel, CopyRightLabel, Label3, Label2, Label1 };
  static constexpr int OkButton = IDOK;
  static constexpr SIZE kClientSize{216, 150};

  TVersionDialog();

  // The dialog's record, filled by the caller before the dialog is shown.
  KirrunSetting setting;

  void FormShow();
  void OkButtonClick() { EndWith(kModalResultOk); }

 protected:
  void OnCreate() override;
  bool OnCommand(int id, int code) override;

 private:
  ScreenPicture icon_;
  std::unique_ptr<PaintedControl> softIcon_;
};

}  // namespace talvo::win32
