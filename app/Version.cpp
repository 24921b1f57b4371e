#include "app/Version.h"

#include "app/DialogFrame.h"
#include "app/ModalResult.h"
#include "app/ProgramPictures.h"
#include "app/QtConversions.h"
#include "app/core/VersionDialogText.h"

namespace talvo {

TVersionDialog::TVersionDialog(QWidget* owner) : QDialog(owner) {
  ui.setupUi(this);
  ApplyDialogFrame(*this);
  ui.SoftIcon->setPixmap(ProgramPicture(kIconPicture));
  ui.SoftIcon->adjustSize();
  for (QLabel* label : {ui.SoftNameLabel, ui.CopyRightLabel, ui.Label3, ui.Label2, ui.Label1}) label->adjustSize();
  connect(ui.OkButton, &QPushButton::clicked, this, &TVersionDialog::OkButtonClick);
}

void TVersionDialog::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TVersionDialog::FormShow() {
  ui.VersionLabel->setText(ToQString(VersionCaption(setting.version)));
  ui.VersionLabel->adjustSize();
}

void TVersionDialog::OkButtonClick() { done(kModalResultOk); }

}  // namespace talvo
