// The Windows counterpart of test_drop_pipeline_posix.cpp: a drop whose save
// fails part of the way, as on a full disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DropWithFileSizeLimit.h"
#include "PipelineFixture.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/win32/HelperProcess.h"

namespace talvo {
namespace {

using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

TEST(DropPipelineOnWindows, SaveThatFailsMidwayLeavesNoPartialFileAndKeepsTheOldOne) {
  if (!test::RunsUnderWine()) GTEST_SKIP() << "a full disk is made with a file-size limit, which only wine has";
  ScratchDir dir;
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteWholeFile(dir / "shot.jpg", old);
  WriteWholeFile(dir / "shot.bmp", test::MakeSolidBmp24(400, 300, RGBColor(128, 128, 128)));
  // Any JPEG of this picture is larger than 512 bytes.
  EXPECT_EQ(test::DropWithFileSizeLimit(dir / "shot.bmp", 0, 512), 0)
      << "1: the failed save was not reported; none: the helper died";
  EXPECT_EQ(ReadWholeFile(dir / "shot.jpg"), old);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"shot.bmp", "shot.jpg"}));
}

// The helper roles; skipped unless this program was started as a helper.
TEST(HelperRole, Run) {
  const std::optional<test::HelperRole> role = test::CurrentHelperRole();
  if (!role) GTEST_SKIP() << "only run as a helper of another case";
  EXPECT_TRUE(test::ActOutDropRole(*role));
}

}  // namespace
}  // namespace talvo
