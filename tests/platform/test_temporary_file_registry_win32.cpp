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
#include "support/win32/HelperProcess.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using test::HelperProcess;

using Bytes = std::vector<std::uint8_t>;
const Bytes kOld{'o', 'l', 'd'};

// The writer's own exit code when nothing ended it while it wrote.
constexpr int kWriterNotEnded = 2;

// What the helper owning the console reports.
enum ConsoleResult { kWriterEnded = 0, kWriterStillRuns = 1, kNoWindowToClose = 2, kSendFailedBase = 1000 };

std::filesystem::path Marker(const std::filesystem::path& target, const wchar_t* suffix) {
  return target.wstring() + suffix;
}

std::vector<std::filesystem::path> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().wstring().starts_with(L".talvo-")) found.push_back(entry.path());
  return found;
}

struct ConsoleEvent {
  const char* name;
  const wchar_t* role;  // of the helper that owns the console
};
const ConsoleEvent kCtrlC{"Ctrl+C", L"console-ctrl-c"};
const ConsoleEvent kCtrlBreak{"Ctrl+Break", L"console-ctrl-break"};
const ConsoleEvent kConsoleClosed{"the console closing", L"console-close"};

class ConsoleEventTest : public testing::TestWithParam<ConsoleEvent> {};

TEST_P(ConsoleEventTest, RemovesTheFileBeingWrittenAndEndsTheProcess) {
  const ConsoleEvent& event = GetParam();
  test::ScratchDir dir;
  const auto target = dir.Path() / u8"一括.jpg";
  test::WriteWholeFile(target, kOld);
  HelperProcess console(event.role, target, CREATE_NEW_CONSOLE);
  ASSERT_TRUE(console.Started());

  // The writer, started by the console's helper in that console.
  const std::optional<int> writerId = test::WaitForHelperResult(Marker(target, L".writer"));
  ASSERT_TRUE(writerId.has_value());
  const HANDLE writer =
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(*writerId));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(test::WaitForFile(Marker(target, L".writing")));
  ASSERT_EQ(TemporaryFilesIn(dir.Path()).size(), 1u);

  test::WriteWholeFile(Marker(target, L".go"), {});
  const bool ended = ::WaitForSingleObject(writer, 20000) == WAIT_OBJECT_0;
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(writer, &code);
  ::CloseHandle(writer);
  const std::optional<int> result = test::WaitForHelperResult(target, ended ? 3s : 10s);
  if (result == kNoWindowToClose) GTEST_SKIP() << "the console has no window to close (no display)";
  if (result && *result >= kSendFailedBase)
    GTEST_SKIP() << "the console does not send " << event.name << ": the call failed with error "
                 << *result - kSendFailedBase << " (wine 8 sends only Ctrl+C)";
  if (ended && !std::filesystem::exists(Marker(target, L".event")))
    GTEST_SKIP() << "the console ended the writer without sending it " << event.name
                 << (event.role == kConsoleClosed.role ? " (wine 8 closes a console without CTRL_CLOSE_EVENT)" : "");
  ASSERT_TRUE(ended) << event.name << " did not end the writer";
  EXPECT_NE(code, static_cast<DWORD>(kWriterNotEnded));
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEventTest, testing::Values(kCtrlC, kCtrlBreak, kConsoleClosed),
                         [](const testing::TestParamInfo<ConsoleEvent>& info) {
                           return std::string(info.param.role == kCtrlC.role       ? "CtrlC"
                                              : info.param.role == kCtrlBreak.role ? "CtrlBreak"
                                                                                   : "ConsoleClosed");
                         });

TEST(TemporaryFilesOnWindows, RemovalForExitDeletesTheFileBeingWritten) {
  test::ScratchDir dir;
  const auto target = dir / "batch.jpg";
  test::WriteWholeFile(target, kOld);
  HelperProcess writer(L"remove-for-exit", target);
  ASSERT_TRUE(writer.Started());
  EXPECT_EQ(writer.WaitForExit(20s), 0u);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
}

TEST(TemporaryFilesOnWindows, AWriteThatFailsAsOnAFullDiskRemovesTheTemporaryFile) {
  if (!test::RunsUnderWine()) GTEST_SKIP() << "a full disk is made with a file-size limit, which only wine has";
  test::ScratchDir dir;
  const auto target = dir / "a.out";
  test::WriteWholeFile(target, kOld);
  ASSERT_TRUE(test::StartHelperWithFileSizeLimit(L"write-past-limit", target, 1024));
  EXPECT_EQ(test::WaitForHelperResult(target), 0) << "1: the write did not fail; none: the helper died";
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
}

// Notes that an event reached the writer, then lets the next handler (the
// registry's) act on it.
BOOL WINAPI NoteEvent(DWORD) {
  if (const auto role = test::CurrentHelperRole()) test::WriteWholeFile(Marker(role->path, L".event"), {});
  return FALSE;
}

// The helper that owns a console: survives the event it sends.
BOOL WINAPI IgnoreEvent(DWORD) { return TRUE; }

void OwnTheConsole(const test::HelperRole& role) {
  ::SetConsoleCtrlHandler(IgnoreEvent, TRUE);
  const bool ctrlBreak = role.name == kCtrlBreak.role;
  // Ctrl+Break goes to one process group; Ctrl+C to the console's own group.
  HelperProcess writer(L"write-and-wait", role.path, ctrlBreak ? CREATE_NEW_PROCESS_GROUP : 0);
  ASSERT_TRUE(writer.Started());
  test::WriteHelperResult(Marker(role.path, L".writer"), static_cast<int>(writer.Id()));
  ASSERT_TRUE(test::WaitForFile(Marker(role.path, L".go"), 60s));
  BOOL sent = FALSE;
  if (role.name == kCtrlC.role)
    sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  else if (ctrlBreak)
    sent = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, writer.Id());
  else if (const HWND window = ::GetConsoleWindow())
    sent = ::PostMessageW(window, WM_CLOSE, 0, 0);
  else
    return test::WriteHelperResult(role.path, kNoWindowToClose);
  if (!sent) return test::WriteHelperResult(role.path, kSendFailedBase + static_cast<int>(::GetLastError()));
  test::WriteHelperResult(role.path, writer.WaitForExit(20s) == STILL_ACTIVE ? kWriterStillRuns : kWriterEnded);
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
  if (role->name.starts_with(L"console-"))
    OwnTheConsole(*role);
  else if (role->name == L"write-past-limit")
    WritePastTheLimit(*role);
  else
    WriteAndWait(*role);
}

}  // namespace
}  // namespace talvo
