// talvo-png encode, run as a program on BMP files written by the platform.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/io/Utf8Path.h"
#include "support/RunProgram.h"
#include "test_write_support.h"

namespace talvo::test {
namespace {

using Arguments = std::vector<std::string>;

// Prepends the encode subcommand to the given arguments, so each test passes only the input,
// output and options. The tool named by TALVO_PNG_TOOL is then run with them.
ProgramRun RunEncode(const Arguments& arguments) {
  Arguments command{"encode"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(TALVO_PNG_TOOL, command);
}

// Converts a path to the UTF-8 string form used for every path argument here.
std::string Arg(const std::filesystem::path& path) { return Utf8FromPath(path); }

// Takes the first list by value and appends the second, so the input and output paths always come
// before a case's options.
Arguments Joined(Arguments first, const Arguments& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class EncodeCommand : public ::testing::Test {
 protected:
  // Both fixtures are 37 by 21, so the mask matches the image pixel for pixel, and the fixed seeds
  // 5 and 6 give the same pixels on every run. These two files are the only entries the failure
  // test expects in the folder at its end.
  void SetUp() override {
    image_ = RandomBitmap(TPixelFormat::pf24bit, 37, 21, 5);
    image_->SaveToFile(Arg(dir_ / "in.bmp"));
    mask_ = RandomMask(37, 21, 6);
    mask_->SaveToFile(Arg(dir_ / "mask.bmp"));
  }
  ScratchDir dir_;
  std::unique_ptr<TBitmap> image_;
  std::unique_ptr<TBitmap> mask_;
};

TEST_F(EncodeCommand, WritesThePictureWithTheGivenOptions) {
  struct Case {
    Arguments options;
    int colorType;
    int interlace;
    int filterType;  // every row, or -1 when adaptive
    int idatSize;    // every IDAT but the last, or 0 for one chunk
  };
  // Filter option n writes PNG filter type n - 1 on every row, so 3 gives type 2 and 5 gives type
  // 4. --filter 0 is adaptive, so its row types go unchecked, and no --filter gives type 0. --gray
  // picks colour type 0, --mask type 6 and both together type 4.
  const Case cases[] = {
      {{}, 2, 0, 0, 0},
      {{"--level", "0", "--filter", "3", "--idat-size", "256"}, 2, 0, 2, 256},
      {{"--interlace", "--filter", "5"}, 2, 1, 4, 0},
      {{"--gray"}, 0, 0, 0, 0},
      {{"--mask", Arg(dir_ / "mask.bmp")}, 6, 0, 0, 0},
      {{"--gray", "--mask", Arg(dir_ / "mask.bmp"), "--filter", "0", "--level", "9"}, 4, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const auto out = dir_ / "out.png";
    const ProgramRun run = RunEncode(Joined({Arg(dir_ / "in.bmp"), Arg(out)}, c.options));
    // ASSERT ends this case on a failed run, so nothing below reads a file that was never written;
    // the tool's error text is printed with the failure.
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.Output, "");
    const auto file = ReadWholeFile(out);
    EXPECT_EQ(PngcheckComplaint(file), "");
    const auto chunks = ParseChunks(file);
    const DecodedPng decoded = DecodeWithLibpng(file);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.colorType, c.colorType);
    EXPECT_EQ(decoded.interlace, c.interlace);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 37; ++x) {
        // The decoded pixels are RGBA, four bytes each, row after row; pixel (2, 1), for example,
        // starts at (37 + 2) * 4 = 156.
        const std::size_t at = (static_cast<std::size_t>(y) * 37 + x) * 4;
        const TColor colour = image_->Pixel(x, y);
        // Integer luma whose weights sum to 256: white gives 255 * 256 >> 8 = 255 and pure red
        // gives 19635 >> 8 = 76.
        const int grey = (77 * RedOf(colour) + 150 * GreenOf(colour) + 29 * BlueOf(colour)) >> 8;
        const bool gray = c.colorType == 0 || c.colorType == 4;
        EXPECT_EQ(decoded.rgba[at], gray ? grey : RedOf(colour));
        EXPECT_EQ(decoded.rgba[at + 2], gray ? grey : BlueOf(colour));
        // Mask bytes count transparency, so alpha is 255 minus the mask byte: 0 stays opaque and
        // 200 gives 55. Only colour types 4 and 6 carry alpha.
        EXPECT_EQ(decoded.rgba[at + 3], c.colorType >= 4 ? 255 - mask_->ScanLine(y)[x] : 255);
      }
    if (c.filterType >= 0) {
      for (const auto type : FilterTypes(chunks)) EXPECT_EQ(type, c.filterType);
    }
    std::vector<std::size_t> idats;
    for (const auto& chunk : chunks)
      if (chunk.type == "IDAT") idats.push_back(chunk.data.size());
    // Without --idat-size, all compressed data of this small image sits in one IDAT. With it, at
    // least two chunks must appear, and every one except the last, which holds the remainder, has
    // exactly the requested size.
    if (c.idatSize == 0) {
      EXPECT_EQ(idats.size(), 1u);
    } else {
      ASSERT_GT(idats.size(), 1u);
      for (std::size_t i = 0; i + 1 < idats.size(); ++i) EXPECT_EQ(idats[i], static_cast<std::size_t>(c.idatSize));
    }
    // Removed so that each case writes and checks a fresh file.
    std::filesystem::remove(out);
  }
}

TEST_F(EncodeCommand, FailuresPrintOneLineAndLeaveNoFile) {
  struct Case {
    Arguments arguments;
    std::string message;  // exact line, or empty for "any single line"
    int status = 1;       // 2 for a command line the tool cannot use
  };
  const auto out = dir_ / "out.png";
  // The accepted --idat-size range is 256 to 100000 inclusive, so 255 and 100001 are the nearest
  // refused values. A missing input and an output whose parent is a regular file fail at run time
  // with status 1. Filter 6 and a missing output argument are refused as unusable command lines
  // with status 2.
  const Case cases[] = {
      {{Arg(dir_ / "in.bmp"), Arg(out), "--idat-size", "255"}, "Write PNG Param: Err IDAT Size(min:256  max:100000)\n"},
      {{Arg(dir_ / "in.bmp"), Arg(out), "--idat-size", "100001"},
       "Write PNG Param: Err IDAT Size(min:256  max:100000)\n"},
      {{Arg(dir_ / "missing.bmp"), Arg(out)}, ""},
      {{Arg(dir_ / "in.bmp"), Arg(dir_ / "in.bmp" / "below-a-file.png")}, ""},
      {{Arg(dir_ / "in.bmp"), Arg(out), "--filter", "6"}, "", 2},
      {{Arg(dir_ / "in.bmp")}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramRun run = RunEncode(c.arguments);
    EXPECT_EQ(run.Status, c.status);
    if (!c.message.empty()) {
      // The expected line is written with \n and converted to the platform's line ending before
      // comparing.
      EXPECT_EQ(run.Errors, NativeLineEnds(c.message));
    }
    // Counting '\n' works for both line-ending styles, since a CR LF ending still holds exactly
    // one.
    EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1);
    EXPECT_EQ(run.Output, "");
    // No partial out.png may remain, even when the failure comes after the output path was read.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Nothing but the fixtures remains in the folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++entries;
  }
  // The two entries are in.bmp and mask.bmp from SetUp; any further entry would be something a
  // failed run left behind.
  EXPECT_EQ(entries, 2);
}

// Japanese names (one character beyond the Japanese code page) and spaces, in
// every path the command takes.
TEST_F(EncodeCommand, JapaneseNamesWithSpacesReachTheFileSystem) {
  // The folder name holds both a space and Japanese text, so these appear in the directory part of
  // each path as well as in the file names.
  const std::filesystem::path folder = dir_.Path() / u8"画像 フォルダ";
  std::filesystem::create_directory(folder);
  const std::filesystem::path input = folder / u8"ｶﾞｰﾃﾞﾝ・風景① 𠮷.bmp";
  const std::filesystem::path mask = folder / u8"マスク 𠮷.bmp";
  const std::filesystem::path output = folder / u8"出力①.png";
  // Copies of the SetUp fixtures, so the output can be judged against the same expectations as
  // runs with plain names.
  std::filesystem::copy_file(dir_.Path() / "in.bmp", input);
  std::filesystem::copy_file(dir_.Path() / "mask.bmp", mask);
  const ProgramRun run = RunEncode({Arg(input), Arg(output), "--mask", Arg(mask)});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  const DecodedPng decoded = DecodeWithLibpng(ReadWholeFile(output));
  EXPECT_EQ(decoded.error, "");
  // Colour type 6 shows that the mask was also read through its Japanese path, not only the input.
  EXPECT_EQ(decoded.colorType, 6);
}

}  // namespace
}  // namespace talvo::test
