#pragma once
// TVersionDialog: the about dialog. Reads only the record's version text.
#include <QDialog>
#include <QHash>
#include <QLabel>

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

  // Shows the version text from the record.
  void FormShow();
  // Closes the dialog.
  void OkButtonClick();

 protected:
  // Runs FormShow.
  void showEvent(QShowEvent* event) override;

 private:
  // The part of the panel that labels may take: inside its bevel, with a
  // little padding.
  QRect PanelRoom() const;
  // Keeps a label on its designed line and inside PanelRoom().
  void FitInPanel(QLabel& label);

  // Each fitted label's left edge as designed.
  QHash<const QLabel*, int> designedLeft_;
};

}  // namespace talvo
