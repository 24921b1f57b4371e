// The program entry: the window, or the pipeline without a display.
#include <QApplication>
#include <QTimer>
#include <QTranslator>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/QtTranslations.h"
#include "app/ScreenshotMode.h"
#include "app/Unit1.h"
#include "app/core/BatchMode.h"
#include "app/core/ExecutablePath.h"
#include "app/core/SettingsStore.h"
#include "platform/FontSetup.h"
#include "platform/TemporaryFileRegistry.h"

namespace {

constexpr const char* kApplicationTitle = "Talvo Image Tool";
constexpr const char* kBatchOption = "--batch";
constexpr const char* kScreenshotOption = "--screenshot-dialogs";

std::vector<std::string> ArgumentsFrom(int first, int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = first; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int RunWindow(int argc, char** argv) {
  talvo::InstallFontAliases();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));

  QTranslator qtTexts;
  talvo::InstallQtTranslations(qtTexts);

  const std::string exePath = talvo::ExecutablePath();
  talvo::TForm1 form(exePath, talvo::IniPathForExecutable(exePath));

  // QApplication has taken its own options out of argv by now.
  if (argc >= 3 && std::strcmp(argv[1], kScreenshotOption) == 0) {
    return talvo::SaveScreenshots(form, QString::fromLocal8Bit(argv[2]));
  }
  form.show();
  const std::vector<std::string> paths = ArgumentsFrom(1, argc, argv);
  if (!paths.empty()) QTimer::singleShot(0, &form, [&form, paths] { form.DropFiles(paths); });
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  talvo::RemoveTemporaryFilesOnTermination();
  if (argc >= 2 && std::strcmp(argv[1], kBatchOption) == 0) {
    const std::string exePath = talvo::ExecutablePath();
    return talvo::RunBatch(ArgumentsFrom(2, argc, argv), talvo::IniPathForExecutable(exePath), std::cerr);
  }
  return RunWindow(argc, argv);
}
