// The program's PNG output: the work bitmap written beside the dropped file
// at compression level 10 - quality.
#include <gtest/gtest.h>

#include <cstring>

#include "app/core/DropPipeline.h"
#include "test_write_support.h"

namespace talvo::test {
namespace {

class SilentSink : public MessageSink {
 public:
  void ShowMessage(const std::string&, const std::string&, const std::string&) override {}
};

TEST(SaveImageToPng, WritesTheWorkBitmapAtLevelTenMinusQuality) {
  ScratchDir dir;
  KirrunSetting setting;
  SilentSink sink;
  DropPipeline pipeline(setting, sink);
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 90, 50, 8);
  // Fills the 270 pixel bytes (90 pixels × 3) of every third row with one value, giving the
  // compressor repeats to find at higher levels.
  for (int y = 0; y < 50; y += 3) std::memset(bitmap->ScanLine(y), 0x33, 270);
  pipeline.WorkBitmap().Assign(*bitmap);
  WriteWholeFile(dir / "shot.png", std::vector<std::uint8_t>(5, 'x'));  // replaced without asking
  // Qualities 10, 7 and 1 ask for levels 0, 3 and 9; the loop ends on level 9, which the check
  // after it relies on.
  for (const int quality : {10, 7, 1}) {
    setting.imagequality = quality;
    pipeline.SaveImageToPng((dir / "shot.bmp").string());
    const auto file = ReadWholeFile(dir / "shot.png");
    const auto expected = Encode(*bitmap, [quality](TDUVOZAWriteStream& e) { e.CompressionLevel = 10 - quality; });
    // Only the joined IDAT data is compared, so chunks outside the image data need not match the
    // in-memory encoding.
    EXPECT_EQ(JoinedIdat(ParseChunks(file)), JoinedIdat(ParseChunks(expected))) << quality;
    EXPECT_EQ(PngcheckComplaint(file), "");
  }
  // After the loop the file was written at quality 1, so level 9 must have produced compressed
  // blocks.
  EXPECT_FALSE(OnlyStoredBlocks(JoinedIdat(ParseChunks(ReadWholeFile(dir / "shot.png")))));  // level 9
  setting.imagequality = 10;
  pipeline.SaveImageToPng((dir / "shot.bmp").string());
  EXPECT_TRUE(OnlyStoredBlocks(JoinedIdat(ParseChunks(ReadWholeFile(dir / "shot.png")))));  // level 0
}

TEST(SaveImageToPng, NamesWithoutExtensionGetOneAndFailuresLeaveNoFile) {
  ScratchDir dir;
  KirrunSetting setting;
  SilentSink sink;
  DropPipeline pipeline(setting, sink);
  pipeline.WorkBitmap().Assign(*RandomBitmap(TPixelFormat::pf8bit, 4, 4, 1));
  // A name without an extension gets ".png" added rather than one replaced.
  pipeline.SaveImageToPng((dir / "plain").string());
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.png"));
  WriteWholeFile(dir / "file", {1});
  // The parent "file" is a regular file, so the PNG cannot be created there; the save must throw
  // and leave nothing behind.
  EXPECT_ANY_THROW(pipeline.SaveImageToPng((dir / "file" / "under.bmp").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "file" / "under.png"));
}

}  // namespace
}  // namespace talvo::test
