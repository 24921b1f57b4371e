// A developer's tool: pictures of the program's windows for the user guide
// (and with --all, of the rest), taken with the program's default settings.
// Not installed.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>
#include <cstring>

#include "Screenshots.h"
#include "app/qt/QtTranslations.h"
#include "app/qt/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/text/FontSetup.h"

namespace {
constexpr const char* kUsage = "usage: talvo-screenshots [--all] FOLDER\n";
constexpr const char* kAllOption = "--all";
constexpr const char* kIniName = "talvo-image-tool.ini";
}  // namespace

int main(int argc, char** argv) {
  const bool all = argc == 3 && std::strcmp(argv[1], kAllOption) == 0;
  if (argc != 2 && !all) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[argc - 1]);

  talvo::InstallFontAliases();
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QTranslator qtTexts;
  talvo::InstallQtTranslations(qtTexts);

  // An INI file that does not exist yet: the pictures show the defaults, not
  // whatever the person running this has chosen.
  const QTemporaryDir settings;
  const std::string iniPath = QDir(settings.path()).filePath(QString::fromLatin1(kIniName)).toStdString();
  talvo::TForm1 form(talvo::ExecutablePath(), iniPath);

  if (!QDir().mkpath(folder)) return 1;
  bool saved = talvo::SaveGuidePictures(form, folder);
  if (all) saved &= talvo::SaveDeveloperPictures(form, folder);
  return saved ? 0 : 1;
}
