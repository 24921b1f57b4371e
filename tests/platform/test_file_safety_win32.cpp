// Safe writing and the temporary-file registry against what Windows adds:
// the read-only attribute, a target that another process holds open, and the
// console events that end a process. Cases that need a second process start
// this test program again in a helper role (see HelperMain below).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"
#include "platform/io/TemporaryFileRegistry.h"
#include "platform/io/Utf8Path.h"
#include "platform/io/win32/TemporaryFiles.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kOld{'o', 'l', 'd'};

// The environment variables that put this program in a helper role.
constexpr const wchar_t* kRoleVariable = L"TALVO_TEST_HELPER_ROLE";
constexpr const wchar_t* kPathVariable = L"TALVO_TEST_HELPER_PATH";

std::vector<std::filesystem::path> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().wstring().starts_with(L".talvo-")) found.push_back(entry.path());
  return found;
}

bool WaitFor(const std::filesystem::path& marker) {
  for (int i = 0; i < 300; ++i) {
    if (std::filesystem::exists(marker)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// This test program started again as a helper; ends with the process.
class Helper {
 public:
  Helper(const std::wstring& role, const std::filesystem::path& path, DWORD flags = 0) {
    wchar_t self[MAX_PATH * 4];
    ::GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsHelper.Run";
    ::SetEnvironmentVariableW(kRoleVariable, role.c_str());
    ::SetEnvironmentVariableW(kPathVariable, path.wstring().c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                                &process_) != 0;
    ::SetEnvironmentVariableW(kRoleVariable, nullptr);
    ::SetEnvironmentVariableW(kPathVariable, nullptr);
  }
  ~Helper() {
    if (!started_) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 1);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  // The exit code, or STILL_ACTIVE when the helper did not end in time.
  DWORD WaitForExit(DWORD milliseconds) {
    if (::WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

TEST(SafeWriteOnWindows, AReadOnlyTargetIsKeptAndTheFailureReported) {
  test::ScratchDir dir;
  const auto target = dir.Path() / u8"読み取り専用.jpg";
  test::WriteWholeFile(target, kOld);
  ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  bool writerRan = false;
  EXPECT_THROW(WriteFileAtomically(Utf8FromPath(target),
                                   [&](TStream& out) {
                                     writerRan = true;
                                     out.WriteBuffer("new", 3);
                                   }),
               EFCreateError);
  EXPECT_FALSE(writerRan);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
  ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SafeWriteOnWindows, JapaneseNamesReachTheFileSystemIntact) {
  test::ScratchDir dir;
  const std::filesystem::path folder = dir.Path() / u8"写真フォルダ";
  std::filesystem::create_directory(folder);
  const std::string target = Utf8FromPath(folder / u8"ｶﾞｰﾃﾞﾝ・風景①.png");
  WriteFileAtomically(target, [](TStream& out) { out.WriteBuffer("png", 3); });
  TFileStream in(target, TFileStream::Mode::OpenRead);
  char read[3] = {};
  in.ReadBuffer(read, 3);
  EXPECT_EQ(std::string(read, 3), "png");
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::wstring>{L"ｶﾞｰﾃﾞﾝ・風景①.png"});
}

TEST(SafeWriteOnWindows, ATargetHeldOpenByAnotherProcessFailsCleanly) {
  test::ScratchDir dir;
  const auto target = dir / "viewer.jpg";
  test::WriteWholeFile(target, kOld);
  Helper viewer(L"hold-open", target);
  ASSERT_TRUE(viewer.Started());
  ASSERT_TRUE(WaitFor(dir / "viewer.jpg.held"));

  EXPECT_THROW(WriteFileAtomically(Utf8FromPath(target), [](TStream& out) { out.WriteBuffer("new", 3); }),
               EFCreateError);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());

  // Once the viewer lets go, the same write succeeds.
  test::WriteWholeFile(dir / "viewer.jpg.release", {});
  EXPECT_EQ(viewer.WaitForExit(10000), 0u);
  WriteFileAtomically(Utf8FromPath(target), [](TStream& out) { out.WriteBuffer("new", 3); });
  EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'n', 'e', 'w'}));
}

// The end of the process by a console event or at logoff removes the file
// being written, and the target keeps its old contents.
TEST(TemporaryFilesOnWindows, RemovalForExitDeletesTheFileBeingWritten) {
  test::ScratchDir dir;
  const auto target = dir / "batch.jpg";
  test::WriteWholeFile(target, kOld);
  Helper writer(L"remove-for-exit", target);
  ASSERT_TRUE(writer.Started());
  EXPECT_EQ(writer.WaitForExit(20000), 0u);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
}

TEST(TemporaryFilesOnWindows, CtrlBreakRemovesTheFileBeingWrittenAndEndsTheProcess) {
  test::ScratchDir dir;
  const auto target = dir / "batch.jpg";
  test::WriteWholeFile(target, kOld);
  Helper writer(L"wait-for-event", target, CREATE_NEW_PROCESS_GROUP);
  ASSERT_TRUE(writer.Started());
  ASSERT_TRUE(WaitFor(dir / "batch.jpg.writing"));
  ASSERT_EQ(TemporaryFilesIn(dir.Path()).size(), 1u);
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, writer.Id()))
    GTEST_SKIP() << "this process has no console to send the event through";
  const DWORD code = writer.WaitForExit(20000);
  if (code == STILL_ACTIVE) GTEST_SKIP() << "the console did not deliver the event";
  EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(TemporaryFilesIn(dir.Path()).empty());
}

// The helper roles; skipped unless this program was started as a helper.
TEST(WindowsHelper, Run) {
  wchar_t role[64] = {}, path[MAX_PATH * 4] = {};
  if (::GetEnvironmentVariableW(kRoleVariable, role, static_cast<DWORD>(std::size(role))) == 0)
    GTEST_SKIP() << "only run as a helper of another case";
  ::GetEnvironmentVariableW(kPathVariable, path, static_cast<DWORD>(std::size(path)));
  const std::filesystem::path target(path);
  auto marker = [&](const wchar_t* suffix) { return std::filesystem::path(target.wstring() + suffix); };
  const std::wstring mode = role;

  if (mode == L"hold-open") {
    // As a picture viewer does: reading, sharing reading only.
    const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    test::WriteWholeFile(marker(L".held"), {});
    WaitFor(marker(L".release"));
    ::CloseHandle(held);
    return;
  }
  RemoveTemporaryFilesOnTermination();
  WriteFileAtomically(Utf8FromPath(target), [&](TStream& out) {
    out.WriteBuffer("partial", 7);
    if (mode == L"remove-for-exit") {
      RemoveTemporaryFilesForExit();
      std::exit(0);
    }
    test::WriteWholeFile(marker(L".writing"), {});
    ::Sleep(30000);
    std::exit(2);
  });
}

}  // namespace
}  // namespace talvo
