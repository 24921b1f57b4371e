#pragma once
// The fonts the windows are designed in.
#include <QFont>

namespace talvo {

// The main window's font: "MS UI Gothic", 12 pixels.
QFont MainWindowFont();
// The dialogs' font: "ＭＳ Ｐゴシック", 12 pixels.
QFont DialogFont();

}  // namespace talvo
