/*
 * Builds the about dialog from fixed layouts. OnCreate adds the OK button, then the labels moved
 * by the panel's origin and each fitted to its text, then the painted icon, then the panel, and
 * ends by calling FormShow. FormShow reads the public setting record, so the caller must fill it
 * before the dialog is created.
 */
#include "app/win32/Version.h"

#include "app/core/VersionDialogText.h"
#include "app/win32/ResourceIds.h"

namespace talvo::win32 {

namespace {
// Panel1 holds the others; their places are relative to it.
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 8;
constexpr int kIconSize = 32;

constexpr ControlLayout kOkButton{L"BUTTON", "OK", TVersionDialog::OkButton, WS_TABSTOP | BS_DEFPUSHBUTTON, 72, 120,
                                  75,        25};
constexpr ControlLayout kPanel{L"STATIC", "", TVersionDialog::Panel1, SS_SUNKEN, kPanelLeft, kPanelTop, 201, 105};
constexpr ControlLayout kLabels[] = {
    {L"STATIC", "Kirrun用いめぇじつぅる", TVersionDialog::SoftNameLabel, 0, 56, 8, 140, 12},
    {L"STATIC", "Ver", TVersionDialog::VersionLabel, 0, 56, 29, 140, 12},
    {L"STATIC", "Copyright(C) 2000-2005 QELM", TVersionDialog::CopyRightLabel, 0, 24, 48, 170, 12},
    {L"STATIC", "以下のライブラリを使用してます！", TVersionDialog::Label3, 0, 8, 72, 190, 12},
    {L"STATIC", "DUVOZA", TVersionDialog::Label2, 0, 16, 88, 50, 12},
    {L"STATIC", "(C)2002-2005 QELM", TVersionDialog::Label1, 0, 72, 88, 125, 12},
};
}  // namespace

TVersionDialog::TVersionDialog() : ModalDialog("バージョン情報", kClientSize) {}

void TVersionDialog::OnCreate() {
  // Created first: the OK button comes first in the tab order.
  AddControl(kOkButton);
  // The label is taken by value, so the offset changes the copy and not the table; the version
  // label's (56, 29) becomes (64, 37).
  for (ControlLayout label : kLabels) {
    label.left += kPanelLeft;
    label.top += kPanelTop;
    FitToText(AddControl(label));
  }
  icon_ = LoadScreenPicture(TALVO_PICTURE_ICON);
  const RECT iconBounds{kPanelLeft + 8, kPanelTop + 8, kPanelLeft + 8 + kIconSize, kPanelTop + 8 + kIconSize};
  // The icon's 32-pixel square sits 8 pixels inside the panel and is painted over the button-face
  // colour.
  softIcon_ = std::make_unique<PaintedControl>(Handle(), SoftIcon, iconBounds, [this](HDC dc, const RECT& client) {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    DrawPicture(dc, icon_, 0, 0);
  });
  // Last, so that it lies beneath everything it holds.
  AddControl(kPanel);
  FormShow();
}

bool TVersionDialog::OnCommand(int id, int /*code*/) {
  // Escape and the close box send IDCANCEL, which ends the dialog with the OK result just as the
  // button does.
  if (id == OkButton || id == IDCANCEL) {
    OkButtonClick();
    return true;
  }
  return false;
}

void TVersionDialog::FormShow() {
  // The label is fitted again here because OnCreate fitted it to the placeholder "Ver".
  SetText(VersionLabel, VersionCaption(setting.version));
  FitToText(Control(VersionLabel));
}

}  // namespace talvo::win32
