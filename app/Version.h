#pragma once
// TVersionDialog: the about dialog. Reads only the record's version text.
#include <QDialog>

#include "app/core/setting_common.h"
#include "ui_Version.h"

namespace talvo {

class TVersionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TVersionDialog(QWidget* owner);

  // The dialog's record, filled by the caller before the dialog is shown.
  KirrunSetting setting;

  Ui::TVersionDialog ui;

  void FormShow();
  void OkButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace talvo
