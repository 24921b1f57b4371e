// The Windows counterparts of test_no_lost_data_posix.cpp: a full disk (made
// under wine by a file-size limit), the read-only attribute in place of file
// modes, and devices, pipes and folders in place of FIFOs and sockets.
// Symbolic links have none: see the skipped case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BatchConversion.h"
#include "DropWithFileSizeLimit.h"
#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "platform/io/Utf8Path.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/win32/HelperProcess.h"
#include "support/win32/PipeServer.h"

// Last: windows.h defines CF_BITMAP and its kin, which the pictures' headers
// name, as macros.
#include <windows.h>

namespace talvo {
namespace {

using test::ConvertInBatch;
using test::IsJpeg;
using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

using test::kOldBytes;

TEST(NoLostDataOnWindows, DroppedPictureSavedAsPngOnAFullDiskKeepsTheOldPng) {
  if (!test::RunsUnderWine()) GTEST_SKIP() << "a full disk is made with a file-size limit, which only wine has";
  ScratchDir dir;
  const auto source = dir / "shot.bmp";
  WriteWholeFile(source, test::MakeBmp(300, 200, 24, {}, [](int x, int y) {
                   return static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u));
                 }));
  WriteWholeFile(dir / "shot.png", kOldBytes);
  // Any PNG of this picture is larger than 512 bytes.
  EXPECT_EQ(test::DropWithFileSizeLimit(source, 1, 512), 0)
      << "1: the failed save was not reported; none: the helper died";
  EXPECT_EQ(ReadWholeFile(dir / "shot.png"), kOldBytes);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"shot.bmp", "shot.png"}));

  // The same drop with room on the disk replaces the file.
  KirrunSetting setting;
  setting.format = 1;
  test::RecordingSink sink;
  DropPipeline pipeline(setting, sink);
  pipeline.DropFiles({Utf8FromPath(source)});
  EXPECT_EQ(sink.messages.back(), test::kAllDone);
  EXPECT_NE(ReadWholeFile(dir / "shot.png"), kOldBytes);
}

// The read-only attribute is what keeps a file from being written on Windows;
// a replaced file keeps the attributes a user set on it.
TEST(NoLostDataOnWindows, AReadOnlyOutputIsKeptAndAReplacedOneKeepsItsAttributes) {
  struct Case {
    const char* what;
    DWORD attributes;
    bool replaced;
  };
  const Case cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
      {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
      {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
      {"plain", FILE_ATTRIBUTE_ARCHIVE, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto output = dir / "a.jpg";
    WriteWholeFile(output, kOldBytes);
    ASSERT_TRUE(::SetFileAttributesW(output.c_str(), c.attributes));
    EXPECT_EQ(ConvertInBatch(dir), c.replaced ? 0 : 1) << c.what;
    EXPECT_EQ(IsJpeg(ReadWholeFile(output)), c.replaced) << c.what;
    if (!c.replaced) {
      EXPECT_EQ(ReadWholeFile(output), kOldBytes) << c.what;
    }
    EXPECT_EQ(::GetFileAttributesW(output.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              c.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
        << c.what << ": the file keeps its attributes";
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"a.bmp", "a.jpg"})) << c.what;
    ::SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(NoLostDataOnWindows, AnOutputThatIsALinkWritesTheFileItNames) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "site");
  WriteWholeFile(dir / "site" / "a.jpg", kOldBytes);
  std::error_code error;
  std::filesystem::create_symlink(L"site\\a.jpg", dir / "a.jpg", error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  EXPECT_EQ(ConvertInBatch(dir), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.jpg"));
  EXPECT_TRUE(IsJpeg(ReadWholeFile(dir / "site" / "a.jpg")));
}

// Converts source with the pipeline; true when it reported the one failed file.
bool ConversionFails(const std::string& source, int format = 0) {
  KirrunSetting setting;
  setting.format = format;
  test::RecordingSink sink;
  DropPipeline pipeline(setting, sink);
  pipeline.DropFiles({source});
  return sink.messages == std::vector<test::Message>{test::kFailed, test::kSomeFailed};
}

// An input the system reads as a device or a pipe fails at once, without
// waiting on a console, a port or a pipe's other end, and creates nothing.
TEST(NoLostDataOnWindows, AnInputThatIsNoFileOnADiskFailsAtOnce) {
  ScratchDir dir;
  const test::PipeServer pipe(L".bmp");
  ASSERT_TRUE(pipe.Created());
  for (const std::filesystem::path& input :
       {dir / "nul.bmp", dir / "con.bmp", dir / "com1.bmp", std::filesystem::path(pipe.Name()), dir / "folder.bmp"}) {
    if (input.filename() == L"folder.bmp") std::filesystem::create_directory(input);
    const std::vector<std::string> before = test::FileNamesIn(dir.Path());
    EXPECT_TRUE(ConversionFails(Utf8FromPath(input))) << Utf8FromPath(input);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << Utf8FromPath(input);
  }
}

TEST(NoLostDataOnWindows, AnOutputThatIsAFolderIsLeftAlone) {
  for (const auto& [format, output] : {std::pair{0, "a.jpg"}, std::pair{1, "a.png"}}) {
    ScratchDir dir;
    WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(60, 30, RGBColor(10, 20, 30)));
    std::filesystem::create_directory(dir / output);
    EXPECT_TRUE(ConversionFails(Utf8FromPath(dir / "a.bmp"), format)) << output;
    EXPECT_TRUE(std::filesystem::is_directory(dir / output)) << output;
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"a.bmp", output})) << output;
  }
}

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<test::HelperRole> role = test::CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  EXPECT_TRUE(test::ActOutDropRole(*role));
}

}  // namespace
}  // namespace talvo
