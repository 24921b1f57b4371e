// The program run as a child process with its output redirected: --help,
// --version, a bad command line and --batch write where they were started
// from, with the Linux program's texts and exit statuses.
#include <gtest/gtest.h>

#include <string>

#include "platform/io/Utf8Path.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/Win32TestSupport.h"

namespace talvo::test {
namespace {

struct ToolRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& arguments, const ScratchDir& scratch) {
  ToolRun run;
  run.status = RunProgram(TALVO_IMAGE_TOOL_PATH, arguments, scratch.Path(), run.out, run.err);
  return run;
}

TEST(ProgramEntryTest, VersionHelpAndUsageErrors) {
  ScratchDir scratch;
  const ToolRun version = RunTool("--version", scratch);
  EXPECT_EQ(version.status, 0u);
  EXPECT_EQ(version.out, std::string("talvo-image-tool ") + TALVO_PROJECT_VERSION + "\n");
  EXPECT_EQ(version.err, "");

  const ToolRun help = RunTool("--help", scratch);
  EXPECT_EQ(help.status, 0u);
  EXPECT_EQ(help.out.rfind("usage: talvo-image-tool [--] [FILE...]\n", 0), 0u);
  EXPECT_NE(help.out.find("Exit status 2 for a command line that cannot be used.\n"), std::string::npos);

  const ToolRun bad = RunTool("--bogus", scratch);
  EXPECT_EQ(bad.status, 2u);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("usage: talvo-image-tool [--batch [-j N]] [--] [FILE...]"), std::string::npos) << bad.err;
}

TEST(ProgramEntryTest, BatchConvertsJapaneseNamesAndReportsOnStandardError) {
  ScratchDir scratch;
  const auto picture = scratch.Path() / PathFromUtf8("写真.bmp");
  WriteWholeFile(picture, MakeSolidBmp24(40, 30, 0x204060));
  const auto note = scratch.Path() / PathFromUtf8("メモ.txt");
  WriteWholeFile(note, {'x'});

  const ToolRun run = RunTool("--batch -j 1 \"" + Utf8FromPath(picture) + "\" \"" + Utf8FromPath(note) + "\"", scratch);

  EXPECT_EQ(run.status, 1u);
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() / PathFromUtf8("写真.jpg")));
  // The refused file is named as given, then the summary.
  EXPECT_NE(run.err.find(Utf8FromPath(note) + ": エラー: ビットマップファイルじゃないよ（-ω-）\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("報告: 全て正常に処理が終了しませんでした（-ω-）\n"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace talvo::test
