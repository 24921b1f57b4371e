#pragma once
// The frame both dialogs share.
#include <QDialog>

namespace talvo {

// Gives a dialog laid out by its form the designed frame: the dialogs' font,
// a fixed client size (the form's), only the system menu and close box, and
// modality.
void ApplyDialogFrame(QDialog& dialog);

}  // namespace talvo
