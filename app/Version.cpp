/*
 * Builds the about dialog: the constructor fits the fixed labels inside the panel's padded content
 * area once, and each show fills the version label from the setting record and fits it the same
 * way. FitInPanel remembers a label's left edge the first time it sees that label, so the version
 * label, fitted again on every show, always starts from the same designed place.
 */
#include "app/Version.h"

#include "app/DialogFrame.h"
#include "app/LabelFitting.h"
#include "app/ModalResult.h"
#include "app/ProgramPictures.h"
#include "app/QtConversions.h"
#include "app/core/VersionDialogText.h"

namespace talvo {

namespace {
// Room kept free inside the panel's bevel, and between two labels on a line.
constexpr int kPanelPadding = 2;
constexpr int kLineGap = 4;
}  // namespace

TVersionDialog::TVersionDialog(QWidget* owner) : QDialog(owner) {
  ui.setupUi(this);
  ApplyDialogFrame(*this);
  ui.SoftIcon->setPixmap(ProgramPicture(kIconPicture));
  ui.SoftIcon->adjustSize();
  for (QLabel* label : {ui.SoftNameLabel, ui.CopyRightLabel, ui.Label3, ui.Label2}) FitInPanel(*label);
  // The library's rights notice follows its name on the same line.
  FitLabel(*ui.Label1, ui.Label1->x(), ui.Label2->geometry().right() + kLineGap, PanelRoom().right());
  connect(ui.OkButton, &QPushButton::clicked, this, &TVersionDialog::OkButtonClick);
}

// FormShow runs on every show, so a record the caller changed between shows is reflected before
// the base handler runs.
void TVersionDialog::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TVersionDialog::FormShow() {
  ui.VersionLabel->setText(ToQString(VersionCaption(setting.version)));
  FitInPanel(*ui.VersionLabel);
}

QRect TVersionDialog::PanelRoom() const {
  return ui.Panel1->contentsRect().marginsRemoved(QMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding));
}

void TVersionDialog::FitInPanel(QLabel& label) {
  // Only the first call for a label records x(); later calls reuse that value in case an earlier
  // fit moved the label.
  if (!designedLeft_.contains(&label)) designedLeft_.insert(&label, label.x());
  const QRect room = PanelRoom();
  FitLabel(label, designedLeft_.value(&label), room.left(), room.right());
}

void TVersionDialog::OkButtonClick() { done(kModalResultOk); }

}  // namespace talvo
