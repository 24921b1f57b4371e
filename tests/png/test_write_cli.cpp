// talvo-png encode, run as a program on BMP files written by the platform.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "test_write_support.h"

namespace talvo::test {
namespace {

struct RunResult {
  int status = -1;
  std::string errors;
};

RunResult RunEncode(const std::string& arguments, const ScratchDir& dir) {
  const auto errors = dir / "stderr.txt";
  const std::string command =
      std::string("'") + TALVO_PNG_TOOL + "' encode " + arguments + " 2>'" + errors.string() + "'";
  const int raw = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  result.errors = text.str();
  return result;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class EncodeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = RandomBitmap(TPixelFormat::pf24bit, 37, 21, 5);
    image_->SaveToFile((dir_ / "in.bmp").string());
    mask_ = RandomMask(37, 21, 6);
    mask_->SaveToFile((dir_ / "mask.bmp").string());
  }
  ScratchDir dir_;
  std::unique_ptr<TBitmap> image_;
  std::unique_ptr<TBitmap> mask_;
};

TEST_F(EncodeCommand, WritesThePictureWithTheGivenOptions) {
  struct Case {
    std::string options;
    int colorType;
    int interlace;
    int filterType;  // every row, or -1 when adaptive
    int idatSize;    // every IDAT but the last, or 0 for one chunk
  };
  const Case cases[] = {
      {"", 2, 0, 0, 0},
      {"--level 0 --filter 3 --idat-size 256", 2, 0, 2, 256},
      {"--interlace --filter 5", 2, 1, 4, 0},
      {"--gray", 0, 0, 0, 0},
      {"--mask " + Quoted(dir_ / "mask.bmp"), 6, 0, 0, 0},
      {"--gray --mask " + Quoted(dir_ / "mask.bmp") + " --filter 0 --level 9", 4, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const auto out = dir_ / "out.png";
    const RunResult run = RunEncode(Quoted(dir_ / "in.bmp") + " " + Quoted(out) + " " + c.options, dir_);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto file = ReadWholeFile(out);
    EXPECT_EQ(PngcheckComplaint(file), "");
    const auto chunks = ParseChunks(file);
    const DecodedPng decoded = DecodeWithLibpng(file);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.colorType, c.colorType);
    EXPECT_EQ(decoded.interlace, c.interlace);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 37; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * 37 + x) * 4;
        const TColor colour = image_->Pixel(x, y);
        const int grey = (77 * RedOf(colour) + 150 * GreenOf(colour) + 29 * BlueOf(colour)) >> 8;
        const bool gray = c.colorType == 0 || c.colorType == 4;
        EXPECT_EQ(decoded.rgba[at], gray ? grey : RedOf(colour));
        EXPECT_EQ(decoded.rgba[at + 2], gray ? grey : BlueOf(colour));
        EXPECT_EQ(decoded.rgba[at + 3], c.colorType >= 4 ? 255 - mask_->ScanLine(y)[x] : 255);
      }
    if (c.filterType >= 0) {
      for (const auto type : FilterTypes(chunks)) EXPECT_EQ(type, c.filterType);
    }
    std::vector<std::size_t> idats;
    for (const auto& chunk : chunks)
      if (chunk.type == "IDAT") idats.push_back(chunk.data.size());
    if (c.idatSize == 0) {
      EXPECT_EQ(idats.size(), 1u);
    } else {
      ASSERT_GT(idats.size(), 1u);
      for (std::size_t i = 0; i + 1 < idats.size(); ++i) EXPECT_EQ(idats[i], static_cast<std::size_t>(c.idatSize));
    }
    std::filesystem::remove(out);
  }
}

TEST_F(EncodeCommand, FailuresPrintOneLineAndLeaveNoFile) {
  struct Case {
    std::string arguments;
    std::string message;  // exact line, or empty for "any single line"
    int status = 1;       // 2 for a command line the tool cannot use
  };
  const auto out = dir_ / "out.png";
  const Case cases[] = {
      {Quoted(dir_ / "in.bmp") + " " + Quoted(out) + " --idat-size 255",
       "Write PNG Param: Err IDAT Size(min:256  max:100000)\n"},
      {Quoted(dir_ / "in.bmp") + " " + Quoted(out) + " --idat-size 100001",
       "Write PNG Param: Err IDAT Size(min:256  max:100000)\n"},
      {Quoted(dir_ / "missing.bmp") + " " + Quoted(out), ""},
      {Quoted(dir_ / "in.bmp") + " " + Quoted(dir_ / "in.bmp" / "below-a-file.png"), ""},
      {Quoted(dir_ / "in.bmp") + " " + Quoted(out) + " --filter 6", "", 2},
      {Quoted(dir_ / "in.bmp"), "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult run = RunEncode(c.arguments, dir_);
    EXPECT_EQ(run.status, c.status);
    if (!c.message.empty()) {
      EXPECT_EQ(run.errors, c.message);
    }
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Nothing but the fixtures and the captured errors remain in the folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3);
}

}  // namespace
}  // namespace talvo::test
