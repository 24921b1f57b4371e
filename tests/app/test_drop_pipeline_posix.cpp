// The case of test_drop_pipeline.cpp that needs Linux: a full disk, made by
// the file-size limit in a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::kFailed;
using test::kSomeFailed;
using test::Message;
using test::ReadWholeFile;
using test::RecordingSink;
using test::ScratchDir;
using test::WriteWholeFile;

TEST(DropPipelineOnLinux, SaveThatFailsMidwayLeavesNoPartialFileAndKeepsTheOldOne) {
  ScratchDir dir;
  KirrunSetting setting;
  RecordingSink sink;
  DropPipeline pipeline{setting, sink};
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteWholeFile(dir / "shot.jpg", old);
  WriteWholeFile(dir / "shot.bmp", test::MakeSolidBmp24(400, 300, RGBColor(128, 128, 128)));
  // Any JPEG of this picture is larger than 200 bytes.
  const int status = test::RunWithFileSizeLimit(200, [&] {
    pipeline.DropFiles({(dir / "shot.bmp").string()});
    return sink.messages == std::vector<Message>{kFailed, kSomeFailed} ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the failed save was not reported";
  EXPECT_EQ(ReadWholeFile(dir / "shot.jpg"), old);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"shot.bmp", "shot.jpg"}));
}

}  // namespace
}  // namespace talvo
