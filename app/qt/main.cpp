// The program entry: the command line is read first, without a display; then
// the window, or the pipeline without a display.
#include <QApplication>
#include <QTimer>
#include <QTranslator>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/BatchMode.h"
#include "app/core/CommandLine.h"
#include "app/core/ProgramHelp.h"
#include "app/core/SettingsStore.h"
#include "app/qt/QtTranslations.h"
#include "app/qt/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/TemporaryFileRegistry.h"
#include "platform/text/FontSetup.h"

namespace {

constexpr const char* kApplicationTitle = "Talvo Image Tool";

// Copies argv from index first to the end; main passes 1, so the program's own path is left out,
// and an argc of 1 gives an empty list.
std::vector<std::string> ArgumentsFrom(int first, int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = first; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int RunWindow(char* programPath, const std::vector<std::string>& paths) {
  talvo::InstallFontAliases();
  // Qt sees no arguments, so a file named like one of Qt's options stays a file.
  int qtArgc = 1;
  char* qtArgv[] = {programPath, nullptr};
  QApplication application(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));

  // A missing translation is not an error here: the window then runs with Qt's untranslated texts.
  // The translator stays alive until exec returns because installTranslator keeps only a pointer
  // to it.
  QTranslator qtTexts;
  talvo::InstallQtTranslations(qtTexts);

  const std::string exePath = talvo::ExecutablePath();
  talvo::TForm1 form(exePath, talvo::IniPathForExecutable(exePath));
  form.show();
  // The paths are handed over on the event loop's first turn, after show, rather than before exec.
  // The lambda copies paths and captures form by reference, which stays valid because form
  // outlives exec.
  if (!paths.empty()) QTimer::singleShot(0, &form, [&form, paths] { form.DropFiles(paths); });
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  talvo::RemoveTemporaryFilesOnTermination();
  talvo::IgnoreFileSizeLimitSignal();
  // The command line is parsed before any QApplication exists, so help, version, usage errors and
  // batch runs need no display.
  const talvo::CommandLine line = talvo::ParseCommandLine(ArgumentsFrom(1, argc, argv));
  switch (line.action) {
    case talvo::CommandLine::Action::Help:
      std::cout << talvo::kHelpText;
      return 0;
    case talvo::CommandLine::Action::Version:
      std::cout << talvo::kProgramName << ' ' << TALVO_PROJECT_VERSION << '\n';
      return 0;
    case talvo::CommandLine::Action::UsageError:
      std::cerr << talvo::kProgramName << ": " << line.error << "; " << talvo::kUsageLine << '\n';
      return talvo::kUsageErrorStatus;
    case talvo::CommandLine::Action::Batch: {
      const std::string exePath = talvo::ExecutablePath();
      return talvo::RunBatch(talvo::BatchArguments(line), talvo::IniPathForExecutable(exePath), std::cerr);
    }
    case talvo::CommandLine::Action::Window:
      break;
  }
  // Only the Window action leaves the switch; every other action has already returned.
  return RunWindow(argv[0], line.paths);
}
