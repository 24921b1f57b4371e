// The program entry: the command line is read first, without a window; then
// the window, or the pipeline without one.
// windows.h first: the other system headers need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>
#include <vector>

#include "app/core/BatchMode.h"
#include "app/core/CommandLine.h"
#include "app/core/SettingsStore.h"
#include "app/win32/CommandLineArguments.h"
#include "app/win32/ConsoleOutput.h"
#include "app/win32/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/TemporaryFileRegistry.h"

namespace {

constexpr const char* kProgramName = "talvo-image-tool";
constexpr int kUsageErrorStatus = 2;

// Kept in step with the Linux program's texts and docs/man/talvo-image-tool.1.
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

int RunWindow(const std::vector<std::string>& paths) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  const std::string exePath = talvo::ExecutablePath();
  talvo::win32::TForm1 form(exePath, talvo::IniPathForExecutable(exePath));
  return form.Run(paths);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  talvo::RemoveTemporaryFilesOnTermination();
  const talvo::CommandLine line = talvo::ParseCommandLine(talvo::win32::ProgramArguments());
  if (line.action == talvo::CommandLine::Action::Window) return RunWindow(line.paths);

  talvo::win32::ConsoleOutput console;
  switch (line.action) {
    case talvo::CommandLine::Action::Help:
      console.Out() << kHelpText;
      return 0;
    case talvo::CommandLine::Action::Version:
      console.Out() << kProgramName << ' ' << TALVO_PROJECT_VERSION << '\n';
      return 0;
    case talvo::CommandLine::Action::UsageError:
      console.Err() << kProgramName << ": " << line.error << "; " << kUsageLine << '\n';
      return kUsageErrorStatus;
    case talvo::CommandLine::Action::Batch: {
      const std::string exePath = talvo::ExecutablePath();
      return talvo::RunBatch(talvo::BatchArguments(line), talvo::IniPathForExecutable(exePath), console.Err());
    }
    case talvo::CommandLine::Action::Window:
      break;
  }
  return 0;
}
