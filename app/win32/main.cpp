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
#include "app/core/ProgramHelp.h"
#include "app/core/SettingsStore.h"
#include "app/win32/ConsoleOutput.h"
#include "app/win32/Unit1.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/ProgramArguments.h"
#include "platform/io/TemporaryFileRegistry.h"

namespace {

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
  // wWinMain has no narrow arguments to pass: on Windows they come from the
  // wide command line.
  const talvo::CommandLine line = talvo::ParseCommandLine(talvo::ProgramArguments(0, nullptr));
  if (line.action == talvo::CommandLine::Action::Window) return RunWindow(line.paths);

  talvo::win32::ConsoleOutput console;
  switch (line.action) {
    case talvo::CommandLine::Action::Help:
      console.Out() << talvo::kHelpText;
      return 0;
    case talvo::CommandLine::Action::Version:
      console.Out() << talvo::kProgramName << ' ' << TALVO_PROJECT_VERSION << '\n';
      return 0;
    case talvo::CommandLine::Action::UsageError:
      console.Err() << talvo::kProgramName << ": " << line.error << "; " << talvo::kUsageLine << '\n';
      return talvo::kUsageErrorStatus;
    case talvo::CommandLine::Action::Batch: {
      const std::string exePath = talvo::ExecutablePath();
      return talvo::RunBatch(talvo::BatchArguments(line), talvo::IniPathForExecutable(exePath), console.Err());
    }
    case talvo::CommandLine::Action::Window:
      break;
  }
  return 0;
}
