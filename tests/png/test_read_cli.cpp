// talvo-png info and decode, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/bmp/Bmp.h"
#include "png/PngMessages.h"
#include "support/TestSupport.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::PngBuilder;
using test::RawRows;

struct RunResult {
  int status = -1;
  std::string output;
  std::string errors;
};

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult RunTool(const std::string& arguments, const test::ScratchDir& dir) {
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  const std::string command =
      std::string("'") + TALVO_PNG_TOOL + "' " + arguments + " >" + Quoted(out) + " 2>" + Quoted(err);
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::unique_ptr<TBitmap> LoadBmp(const std::filesystem::path& path) {
  auto bitmap = std::make_unique<TBitmap>();
  TFileStream stream(path.string(), TFileStream::Mode::OpenRead);
  ReadBmp(stream, *bitmap);
  return bitmap;
}

// A 3 x 2 palette image whose second entry is half transparent.
Bytes MaskedPalette() {
  return PngBuilder()
      .Header(3, 2, 4, 3)
      .Chunk("gAMA", test::BE32(45455))
      .Chunk("PLTE", Bytes{10, 20, 30, 40, 50, 60})
      .Chunk("tRNS", Bytes{255, 128})
      .Chunk("bKGD", Bytes{1})
      .Chunk("tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a', '\n', 'b'})
      .ImageData(RawRows({{0x01, 0x00}, {0x10, 0x10}}))
      .End()
      .bytes;
}

TEST(InfoCommand, PrintsThePropertiesAsKeyValueLines) {
  test::ScratchDir dir;
  test::WriteWholeFile(dir / "in.png", MaskedPalette());
  const RunResult result = RunTool("info " + Quoted(dir / "in.png"), dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "width=3\nheight=2\nbitdepth=4\ncolortype=3\ninterlace=0\nhasalpha=1\ntransparent=none\n"
            "background=0x01000001\ngamma=0.45455\ncomment=a\\nb\\r\\n\n");

  test::WriteWholeFile(dir / "rgba.png",
                       PngBuilder().Header(1, 1, 16, 6, 1).ImageData(RawRows({Bytes(8, 1)})).End().bytes);
  EXPECT_EQ(RunTool("info " + Quoted(dir / "rgba.png"), dir).output,
            "width=1\nheight=1\nbitdepth=48\ncolortype=6\ninterlace=1\nhasalpha=1\ntransparent=none\n"
            "background=none\ngamma=0\ncomment=\n");

  // Too large to decode, but the header is reported.
  test::WriteWholeFile(dir / "huge.png",
                       PngBuilder().Header(50000, 50000, 8, 2).ImageData(RawRows({Bytes(3, 1)})).End().bytes);
  const RunResult huge = RunTool("info " + Quoted(dir / "huge.png"), dir);
  EXPECT_EQ(huge.errors, "");
  EXPECT_EQ(huge.output.substr(0, huge.output.find("interlace")),
            "width=50000\nheight=50000\nbitdepth=24\ncolortype=2\n");
}

TEST(DecodeCommand, WritesTheBitmapInItsOwnFormatAndTheMask) {
  test::ScratchDir dir;
  test::WriteWholeFile(dir / "in.png", MaskedPalette());
  const RunResult result = RunTool(
      "decode " + Quoted(dir / "in.png") + " " + Quoted(dir / "out.bmp") + " --mask " + Quoted(dir / "mask.bmp"), dir);
  ASSERT_EQ(result.status, 0) << result.errors;
  TDUVOZA expected;
  test::Decode(MaskedPalette(), expected);
  const auto image = LoadBmp(dir / "out.bmp");
  EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(image->Palette(), expected.Bitmap().Palette());
  const auto mask = LoadBmp(dir / "mask.bmp");
  EXPECT_EQ(mask->PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(mask->Palette().Count(), 256);
  EXPECT_EQ(mask->Palette()[200], (TPaletteEntry{200, 200, 200, 0}));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(std::memcmp(image->ScanLine(y), expected.Bitmap().ScanLine(y), 2), 0);
    EXPECT_EQ(std::memcmp(mask->ScanLine(y), expected.AlphaBitmap().ScanLine(y), 3), 0);
  }
  EXPECT_EQ(mask->ScanLine(0)[1], 127);
}

TEST(DecodeCommand, FailuresPrintOneLineAndLeaveNoFile) {
  test::ScratchDir dir;
  Bytes corrupt = MaskedPalette();
  corrupt[0] = 'X';
  test::WriteWholeFile(dir / "corrupt.png", corrupt);
  test::WriteWholeFile(dir / "empty.png", PngBuilder().Header(3, 2, 8, 0).End().bytes);
  test::WriteWholeFile(dir / "good.png", MaskedPalette());
  test::WriteWholeFile(dir / "file", Bytes{1});
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"decode " + Quoted(dir / "corrupt.png") + " " + Quoted(dir / "out.bmp"), messages::kPngNotPngFormat},
      {"decode " + Quoted(dir / "empty.png") + " " + Quoted(dir / "out.bmp"), "PNG LoadStream: No Image Data"},
      // The mask cannot be written (its folder is a file): the image goes too.
      {"decode " + Quoted(dir / "good.png") + " " + Quoted(dir / "out.bmp") + " --mask " +
           Quoted(dir / "file" / "m.bmp"),
       ""},
      {"info " + Quoted(dir / "corrupt.png"), messages::kPngNotPngFormat},
  };
  for (const auto& c : cases) {
    const RunResult result = RunTool(c.arguments, dir);
    EXPECT_EQ(result.status, 1) << c.arguments;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    if (!c.message.empty()) {
      EXPECT_EQ(result.errors, c.message + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp")) << c.arguments;
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace
}  // namespace talvo
