#pragma once
// Qt's own dialogs and standard buttons in Japanese.
#include <QTranslator>

namespace talvo {

// Loads Qt's Japanese texts into translator and installs it in the running
// application; returns false (and installs nothing) when they are missing.
// The translator must outlive its use.
bool InstallQtTranslations(QTranslator& translator);

}  // namespace talvo
