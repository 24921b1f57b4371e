// The program converting in --batch mode, interrupted from its console while
// it writes (Ctrl+C, Ctrl+Break, the console closing): the output it had
// begun is removed, the old output file keeps its bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/Utf8Path.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/win32/ConsoleEvents.h"
#include "support/win32/HelperProcess.h"

namespace talvo::test {
namespace {

using namespace std::chrono_literals;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd'};

bool WaitForATemporaryFile(const std::filesystem::path& folder) {
  for (int i = 0; i < 6000; ++i) {
    if (!test::TemporaryFilesIn(folder).empty()) return true;
    ::Sleep(5);
  }
  return false;
}

class BatchInterruptTest : public testing::TestWithParam<ConsoleEvent> {};

TEST_P(BatchInterruptTest, RemovesTheOutputInProgressAndKeepsTheOldOne) {
  using Kind = ConsoleEventOutcome::Kind;
  const char* name = ConsoleEventName(GetParam());
  ScratchDir dir;
  // Noise, so that the encoder takes long enough to be caught writing.
  const auto source = dir.Path() / u8"大きな写真.bmp";
  const auto output = dir.Path() / u8"大きな写真.jpg";
  std::uint32_t state = 1;
  WriteWholeFile(source, MakeBmp(8000, 6000, 24, {}, [&](int, int) { return state = state * 1664525u + 1013904223u; }));
  WriteWholeFile(output, kOld);
  const std::wstring command =
      L"\"" + PathFromUtf8(TALVO_IMAGE_TOOL_PATH).wstring() + L"\" --batch \"" + source.wstring() + L"\"";
  ProcessInItsOwnConsole program(GetParam(), command, dir.Path() / "program");
  ASSERT_TRUE(program.Started()) << program.WhyNotStarted();
  ASSERT_TRUE(WaitForATemporaryFile(dir.Path())) << "the program never began its output";

  const ConsoleEventOutcome outcome = program.SendEventAndWait();
  if (outcome.kind == Kind::NotSent)
    GTEST_SKIP() << "the console does not send " << name << ": the call failed with error " << outcome.detail
                 << " (wine 8 sends only Ctrl+C)";
  if (outcome.kind == Kind::NoWindowToClose) GTEST_SKIP() << "the console has no window to close (no display)";
  ASSERT_EQ(outcome.kind, Kind::Ended) << name << " did not end the program";
  // Closing a console ends every process in it, at the latest after its
  // handlers ran; a program that went on to finish its work never heard of it.
  if (GetParam() == ConsoleEvent::Close && outcome.detail == 0 && ReadWholeFile(output) != kOld)
    GTEST_SKIP() << "closing the console did not reach the program, which finished its work (wine 8 sends no "
                    "CTRL_CLOSE_EVENT)";
  EXPECT_EQ(ReadWholeFile(output), kOld) << "exit code " << outcome.detail;
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty()) << "exit code " << outcome.detail;
}

INSTANTIATE_TEST_SUITE_P(Events, BatchInterruptTest,
                         testing::Values(ConsoleEvent::CtrlC, ConsoleEvent::CtrlBreak, ConsoleEvent::Close),
                         [](const testing::TestParamInfo<ConsoleEvent>& info) {
                           switch (info.param) {
                             case ConsoleEvent::CtrlC:
                               return "CtrlC";
                             case ConsoleEvent::CtrlBreak:
                               return "CtrlBreak";
                             case ConsoleEvent::Close:
                               break;
                           }
                           return "ConsoleClosed";
                         });

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<HelperRole> role = CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  EXPECT_TRUE(ActOutConsoleOwner(*role));
}

}  // namespace
}  // namespace talvo::test
