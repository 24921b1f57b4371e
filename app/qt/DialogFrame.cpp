/*
 * Gives a dialog the shared frame: the dialogs' font, a fixed size, limited title-bar buttons and
 * modality.
 */
#include "app/qt/DialogFrame.h"

#include "app/qt/WindowFonts.h"

namespace talvo {

void ApplyDialogFrame(QDialog& dialog) {
  dialog.setFont(DialogFont());
  // Fixes the size the dialog has now, so it must be called after the form has sized it.
  dialog.setFixedSize(dialog.size());
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  dialog.setModal(true);
}

}  // namespace talvo
