// Safe writing against what Windows adds: the read-only attribute, names
// outside the system's code page, and a target that another process holds
// open (that process is this test program again, in a helper role). The
// console events are in test_temporary_file_registry_win32.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"
#include "platform/io/Utf8Path.h"
#include "support/TestSupport.h"
#include "support/win32/HelperProcess.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kOld{'o', 'l', 'd'};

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
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty());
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
  test::HelperProcess viewer(L"hold-open", target);
  ASSERT_TRUE(viewer.Started());
  ASSERT_TRUE(test::WaitForFile(dir / "viewer.jpg.held"));

  EXPECT_THROW(WriteFileAtomically(Utf8FromPath(target), [](TStream& out) { out.WriteBuffer("new", 3); }),
               EFCreateError);
  EXPECT_EQ(test::ReadWholeFile(target), kOld);
  EXPECT_TRUE(test::TemporaryFilesIn(dir.Path()).empty());

  // Once the viewer lets go, the same write succeeds.
  test::WriteWholeFile(dir / "viewer.jpg.release", {});
  EXPECT_EQ(viewer.WaitForExit(std::chrono::seconds(10)), 0u);
  WriteFileAtomically(Utf8FromPath(target), [](TStream& out) { out.WriteBuffer("new", 3); });
  EXPECT_EQ(test::ReadWholeFile(target), (Bytes{'n', 'e', 'w'}));
}

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<test::HelperRole> role = test::CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  const std::filesystem::path& target = role->path;
  auto marker = [&](const wchar_t* suffix) { return std::filesystem::path(target.wstring() + suffix); };
  if (role->name == L"hold-open") {
    // As a picture viewer does: reading, sharing reading only.
    const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    test::WriteWholeFile(marker(L".held"), {});
    test::WaitForFile(marker(L".release"), std::chrono::seconds(60));
    ::CloseHandle(held);
  }
}

}  // namespace
}  // namespace talvo
