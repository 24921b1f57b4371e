// The temporary files in progress against the ways a Windows process ends:
// the console events (Ctrl+C, Ctrl+Break, the console closing) and the removal
// a window makes at logoff. Each writer is a second process, started in a
// console of its own where the event goes, and the events are sent from
// inside that console as a user's keys would be. Also a write that fails as on
// a full disk, made real under wine by a file-size limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/TemporaryFileRegistry.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/TemporaryFiles.h"
#include "support/TestSupport.h"
#include "support/win32/ConsoleEvents.h"
#include "support/win32/HelperProcess.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using test::HelperProcess;

using Bytes = std::vector<std::uint8_t>;
const Bytes kOld{'o', 'l', 'd'};

// The writer's own exit code when nothing ended it while it wrote.
constexpr int kWriterNotEnded = 2;

std::filesystem::path Marker(const std::filesystem::path& target, const wchar_t* suffix) {
  return target.wstring() + suffix;
}

class ConsoleEventTest : public testing::TestWithParam<test::ConsoleEvent> {};

TEST_P(ConsoleEventTest, RemovesTheFileBeingWrittenAndEndsTheProcess) {
  using Kind = test::ConsoleEventOutcome::Kind;
  const char* name = test::ConsoleEventName(GetParam());
  test::ScratchDir dir;
  const auto target = dir.Path() / u8"一括.jpg";
  test::WriteWholeFile(target, kOld);
  test::ProcessInItsOwnConsole writer(GetParam(), {}, target);
  ASSERT_TRUE(writer.Started()) << writer.WhyNotStarted();
  ASSERT_TRUE(test::WaitForFile(Marker(target, L".writing")));
  ASSERT_EQ(test::TemporaryFilesIn(dir.Path()).size(), 1u);

  const test::ConsoleEventOutcome outcome = writer.SendEventAndWait();
  if (outcome.kind == Kind::NotSent)
    GTEST_SKIP() << "the console does not send " << name << ": the call failed with error " << outcome.detail
                 << " (wine 8 sends only Ctrl+C)";
  if (outcome.kind == Kind::NoWindowToClose) GTEST_SKIP() << "the console has no window to close (no display)";
  ASSERT_EQ(outcome.kind, Kind::Ended) << name << " did not end the writer";
  if (!std::filesystem::exists(Marker(target, L".event")))
    GTEST_SKIP() << "the console ended the writer without sending it " << name
                 << (GetParam() == test::ConsoleEvent::Close ? " (wine 8 closes a console without CTRL_CLOSE_EVENT)"
                                                             : "");
  EXPECT_NE(outcome.detail, static_cast<DWORD>(kWriterNotEnded));
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEventTest,
                         testing::Values(test::ConsoleEvent::CtrlC, test::ConsoleEvent::CtrlBreak,
                                         test::ConsoleEvent::Close),
                         [](const testing::TestParamInfo<test::ConsoleEvent>& info) {
                           switch (info.param) {
                             case test::ConsoleEvent::CtrlC:
                               return "CtrlC";
                             case test::ConsoleEvent::CtrlBreak:
                               return "CtrlBreak";
                             case test::ConsoleEvent::Close:
                               break;
                           }
                           return "ConsoleClosed";
                         });

TEST(TemporaryFilesOnWindows, RemovalForExitDeletesTheFileBeingWritten) {
  test::ScratchDir dir;
  const auto target = dir / "batch.jpg";
  test::WriteWholeFile(target, kOld);
  HelperProcess writer(L"remove-for-exit", target);
  ASSERT_TRUE(writer.Started()) << "error " << writer.StartError();
  EXPECT_EQ(writer.WaitForExit(20s), 0u);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty());
}

TEST(TemporaryFilesOnWindows, AWriteThatFailsAsOnAFullDiskRemovesTheTemporaryFile) {
  if (!test::RunsUnderWine()) GTEST_SKIP() << "a full disk is made with a file-size limit, which only wine has";
  test::ScratchDir dir;
  const auto target = dir / "a.out";
  test::WriteWholeFile(target, kOld);
  ASSERT_TRUE(test::StartHelperWithFileSizeLimit(L"write-past-limit", target, 1024));
  EXPECT_EQ(test::WaitForHelperResult(target), 0) << "1: the write did not fail; none: the helper died";
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty());
}

// Notes that an event reached the writer, then lets the next handler (the
// registry's) act on it.
BOOL WINAPI NoteEvent(DWORD) {
  if (const auto role = test::CurrentHelperRole()) test::WriteWholeFile(Marker(role->path, L".event"), {});
  return FALSE;
}

// Writes part of the target and waits there for the end of the process.
void WriteAndWait(const test::HelperRole& role) {
  RemoveTemporaryFilesOnTermination();
  ::SetConsoleCtrlHandler(NoteEvent, TRUE);
  WriteFileAtomically(Utf8FromPath(role.path), [&](TStream& out) {
    out.WriteBuffer("partial", 7);
    if (role.name == L"remove-for-exit") {
      RemoveTemporaryFilesForExit();
      std::exit(0);
    }
    test::WriteWholeFile(Marker(role.path, L".writing"), {});
    ::Sleep(30000);
    std::exit(kWriterNotEnded);
  });
}

void WritePastTheLimit(const test::HelperRole& role) {
  const Bytes bytes(5000, 'x');
  try {
    WriteFileAtomically(Utf8FromPath(role.path),
                        [&](TStream& out) { out.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size())); });
  } catch (const EWriteError&) {
    return test::WriteHelperResult(role.path, 0);
  }
  test::WriteHelperResult(role.path, 1);
}

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<test::HelperRole> role = test::CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  if (test::ActOutConsoleOwner(*role)) return;
  if (role->name == L"write-past-limit")
    WritePastTheLimit(*role);
  else
    WriteAndWait(*role);
}

}  // namespace
}  // namespace talvo
