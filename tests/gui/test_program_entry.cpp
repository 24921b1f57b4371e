// The program file itself: the batch mode runs without any display.
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>

#include "app/core/Messages.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// Runs a copy of the program from folder, so that its INI file (none) is
// that folder's, with a display platform that cannot start. The files are
// named as given, relative to folder.
test::ProgramRun RunBatchIn(const std::filesystem::path& folder, const std::vector<std::string>& files) {
  const std::filesystem::path program = folder / "talvo-image-tool";
  std::filesystem::copy_file(TALVO_IMAGE_TOOL_PATH, program, std::filesystem::copy_options::overwrite_existing);
  QStringList arguments{QStringLiteral("--batch")};
  for (const std::string& file : files) arguments << QString::fromStdString(file);
  return test::RunWithoutDisplay(program.string(), arguments, folder, QStringLiteral("xcb"));
}

std::string Line(const char* caption, const char* text) { return std::string(caption) + ": " + text + "\n"; }
std::string Line(const std::string& file, const char* caption, const char* text) {
  return file + ": " + Line(caption, text);
}

TEST(ProgramEntryTest, BatchConvertsWithoutADisplayAndReportsOnStandardError) {
  test::ScratchDir scratch;
  test::WriteSolidBmp(scratch / "a.b.bmp", 20, 10, 0x336699);
  test::WriteSolidBmp(scratch / "SHOT.BMP", 20, 10, 0x336699);

  test::WriteWholeFile(scratch / "text.bmp", {'x'});
  const std::string absolute = (scratch / "text.bmp").string();

  const test::ProgramRun mixed = RunBatchIn(scratch.Path(), {"a.b.bmp", "SHOT.BMP", "./text.bmp", absolute});
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_EQ(mixed.errors, Line("SHOT.BMP", kErrorCaption, kNotBitmapText) +
                              Line("./text.bmp", kErrorCaption, kLoadFailedText) +
                              Line(absolute, kErrorCaption, kLoadFailedText) + Line(kReportCaption, kSomeFailedText));
  EXPECT_TRUE(std::filesystem::exists(scratch / "a.b.jpg"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "SHOT.jpg"));

  const test::ProgramRun clean = RunBatchIn(scratch.Path(), {"a.b.bmp"});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.errors, Line(kReportCaption, kAllDoneText));
  EXPECT_FALSE(std::filesystem::exists(scratch / "talvo-image-tool.ini")) << "the batch mode must not write settings";
}

}  // namespace
}  // namespace talvo
