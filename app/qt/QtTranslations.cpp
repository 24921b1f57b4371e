/*
 * Loads Qt's own translation catalogue from the Qt installation's translations directory into a
 * translator the caller owns, then installs it for the whole application, reporting failure of
 * either step.
 */
#include "app/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace talvo {

namespace {
constexpr const char* kQtTranslations = "qtbase_ja";
}  // namespace

bool InstallQtTranslations(QTranslator& translator) {
  if (!translator.load(QString::fromLatin1(kQtTranslations), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace talvo
