// The program entry: the command line is read first, without a display; then
// the window, or the pipeline without a display.
#include <QApplication>
#include <QTimer>
#include <QTranslator>
#include <iostream>
#include <string>
#include <vector>

#include "app/QtTranslations.h"
#include "app/Unit1.h"
#include "app/core/BatchMode.h"
#include "app/core/CommandLine.h"
#include "app/core/SettingsStore.h"
#include "platform/FontSetup.h"
#include "platform/TemporaryFileRegistry.h"
#include "platform/io/ExecutablePath.h"

namespace {

// Becomes the Qt application name in RunWindow.
constexpr const char* kApplicationTitle = "Talvo Image Tool";
constexpr const char* kProgramName = "talvo-image-tool";
constexpr int kUsageErrorStatus = 2;

// Kept in step with docs/man/talvo-image-tool.1.
constexpr const char* kUsageLine = "usage: talvo-image-tool [--batch [-j N]] [--] [FILE...]";
constexpr const char* kHelpText =
    "usage: talvo-image-tool [--] [FILE...]\n"
    "       talvo-image-tool --batch [-j N] [--] FILE...\n"
    "       talvo-image-tool --help | --version\n"
    "\n"
    "Stamps the notice \"(C)QELM 2000,2005\" into BMP pictures and saves each beside\n"
    "itself as JPEG or PNG, with the settings of the program's INI file.\n"
    "\n"
    "Without --batch the window opens; FILEs given are handled as one drop once it\n"
    "shows, as if they had been dropped on it.\n"
    "\n"
    "Options:\n"
    "  --batch      convert the FILEs (at least one) without a window or display;\n"
    "               each message becomes one line on standard error: about a\n"
    "               FILE, its name as given, \": \", then \"caption: text\"; the\n"
    "               summary just \"caption: text\". Exit status 0 when every\n"
    "               file was converted, 1 otherwise\n"
    "  -j N         with --batch, convert up to N files at once (default: the\n"
    "               number of processors); messages keep the order of the FILEs\n"
    "  --           end of options: every argument after it is a FILE, even one\n"
    "               whose name starts with \"-\"\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the program name and version and exit\n"
    "\n"
    "Exit status 2 for a command line that cannot be used.\n";

// Copies argv[first] up to argc as strings; main passes 1 so the program path is left out.
std::vector<std::string> ArgumentsFrom(int first, int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = first; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

int RunWindow(char* programPath, const std::vector<std::string>& paths) {
  talvo::InstallFontAliases();
  // Qt sees no arguments, so a file named like one of Qt's options stays a file.
  int qtArgc = 1;
  // Qt gets only the program path, and argv ends with the null pointer that C argument vectors
  // carry.
  char* qtArgv[] = {programPath, nullptr};
  // Qt keeps references to qtArgc and qtArgv, so both must outlive application, as these locals
  // do.
  QApplication application(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));

  // The translator is declared before the form, so it stays installed until exec returns and the
  // form is gone.
  QTranslator qtTexts;
  talvo::InstallQtTranslations(qtTexts);

  const std::string exePath = talvo::ExecutablePath();
  talvo::TForm1 form(exePath, talvo::IniPathForExecutable(exePath));
  form.show();
  // A zero-delay timer runs the drop once the event loop starts, after the window has shown. paths
  // is captured by copy, so the lambda does not depend on the caller's vector.
  if (!paths.empty()) QTimer::singleShot(0, &form, [&form, paths] { form.DropFiles(paths); });
  // The event loop's result becomes the process exit status.
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Both calls come before parsing, so they hold for every action, including help and usage
  // errors.
  talvo::RemoveTemporaryFilesOnTermination();
  talvo::IgnoreFileSizeLimitSignal();
  const talvo::CommandLine line = talvo::ParseCommandLine(ArgumentsFrom(1, argc, argv));
  switch (line.action) {
    case talvo::CommandLine::Action::Help:
      std::cout << kHelpText;
      return 0;
    case talvo::CommandLine::Action::Version:
      // The version printed here is the build's macro, fixed at compile time, and is not read from
      // the executable file.
      std::cout << kProgramName << ' ' << TALVO_PROJECT_VERSION << '\n';
      return 0;
    case talvo::CommandLine::Action::UsageError:
      // One line, such as "talvo-image-tool: " then the parser's error text, "; " and the usage
      // line, followed by status 2.
      std::cerr << kProgramName << ": " << line.error << "; " << kUsageLine << '\n';
      return kUsageErrorStatus;
    case talvo::CommandLine::Action::Batch: {
      const std::string exePath = talvo::ExecutablePath();
      // Batch runs create no QApplication, so they need no display. RunBatch writes its messages
      // to standard error, and its result is the exit status.
      return talvo::RunBatch(talvo::BatchArguments(line), talvo::IniPathForExecutable(exePath), std::cerr);
    }
    // The window case leaves the switch and goes on to RunWindow below, taking the parsed file
    // paths with it.
    case talvo::CommandLine::Action::Window:
      break;
  }
  return RunWindow(argv[0], line.paths);
}
