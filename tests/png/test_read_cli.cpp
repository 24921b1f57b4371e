// talvo-png info and decode, run as a program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/bmp/Bmp.h"
#include "platform/io/Utf8Path.h"
#include "png/PngMessages.h"
#include "support/RunProgram.h"
#include "support/TestSupport.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::NativeLineEnds;
using test::PngBuilder;
using test::ProgramRun;
using test::RawRows;

std::string Arg(const std::filesystem::path& path) { return Utf8FromPath(path); }

ProgramRun RunTool(const std::vector<std::string>& arguments) { return test::RunProgram(TALVO_PNG_TOOL, arguments); }

std::unique_ptr<TBitmap> LoadBmp(const std::filesystem::path& path) {
  auto bitmap = std::make_unique<TBitmap>();
  TFileStream stream(Utf8FromPath(path), TFileStream::Mode::OpenRead);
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
  const ProgramRun result = RunTool({"info", Arg(dir / "in.png")});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(result.Errors, "");
  EXPECT_EQ(result.Output,
            NativeLineEnds("width=3\nheight=2\nbitdepth=4\ncolortype=3\ninterlace=0\nhasalpha=1\ntransparent=none\n"
                           "background=0x01000001\ngamma=0.45455\ncomment=a\\nb\\r\\n\n"));

  test::WriteWholeFile(dir / "rgba.png",
                       PngBuilder().Header(1, 1, 16, 6, 1).ImageData(RawRows({Bytes(8, 1)})).End().bytes);
  EXPECT_EQ(RunTool({"info", Arg(dir / "rgba.png")}).Output,
            NativeLineEnds("width=1\nheight=1\nbitdepth=48\ncolortype=6\ninterlace=1\nhasalpha=1\ntransparent=none\n"
                           "background=none\ngamma=0\ncomment=\n"));

  // Too large to decode, but the header is reported.
  test::WriteWholeFile(dir / "huge.png",
                       PngBuilder().Header(50000, 50000, 8, 2).ImageData(RawRows({Bytes(3, 1)})).End().bytes);
  const ProgramRun huge = RunTool({"info", Arg(dir / "huge.png")});
  EXPECT_EQ(huge.Errors, "");
  EXPECT_EQ(huge.Output.substr(0, huge.Output.find("interlace")),
            NativeLineEnds("width=50000\nheight=50000\nbitdepth=24\ncolortype=2\n"));
}

TEST(DecodeCommand, WritesTheBitmapInItsOwnFormatAndTheMask) {
  test::ScratchDir dir;
  test::WriteWholeFile(dir / "in.png", MaskedPalette());
  const ProgramRun result =
      RunTool({"decode", Arg(dir / "in.png"), Arg(dir / "out.bmp"), "--mask", Arg(dir / "mask.bmp")});
  ASSERT_EQ(result.Status, 0) << result.Errors;
  EXPECT_EQ(result.Output, "");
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
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"decode", Arg(dir / "corrupt.png"), Arg(dir / "out.bmp")}, messages::kPngNotPngFormat},
      {{"decode", Arg(dir / "empty.png"), Arg(dir / "out.bmp")}, "PNG LoadStream: No Image Data"},
      // The mask cannot be written (its folder is a file): the image goes too.
      {{"decode", Arg(dir / "good.png"), Arg(dir / "out.bmp"), "--mask", Arg(dir / "file" / "m.bmp")}, ""},
      {{"info", Arg(dir / "corrupt.png")}, messages::kPngNotPngFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const ProgramRun result = RunTool(c.arguments);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(std::count(result.Errors.begin(), result.Errors.end(), '\n'), 1) << result.Errors;
    if (!c.message.empty()) {
      EXPECT_EQ(result.Errors, NativeLineEnds(c.message + "\n"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bmp"));
    EXPECT_EQ(result.Output, "");
  }
}

// Each argument arrives as one, exactly as given: the tool's message names the
// file it could not open. Quotes, backslashes before a quote or at the end,
// white space and an empty argument are where a command line's quoting goes
// wrong.
TEST(InfoCommand, ArgumentsArriveExactlyAsGiven) {
  test::ScratchDir dir;
  const std::string folder = Arg(dir.Path()) + "/";
  const std::string arguments[] = {
      "",
      folder + "two  spaces",
      folder + "a \"quoted\" name",
      folder + "back\\slashes\\\\\"quote",
      folder + "ends with backslashes\\\\",
      folder + "tab\tand\nnewline",
      folder + "写真 𠮷\\",
  };
  for (const std::string& argument : arguments) {
    SCOPED_TRACE(argument);
    const ProgramRun result = RunTool({"info", argument});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Errors.rfind(NativeLineEnds("Cannot open file \"" + argument + "\". "), 0), 0u) << result.Errors;
  }
}

// Names reach the tool intact from the command line and reach the file system
// intact from the tool: Japanese text (one character beyond the Japanese code
// page, outside the 16-bit range), spaces, and a folder of such a name.
TEST(DecodeCommand, JapaneseNamesWithSpacesReachTheFileSystem) {
  test::ScratchDir dir;
  const std::filesystem::path folder = dir.Path() / u8"写真 フォルダ";
  std::filesystem::create_directory(folder);
  const std::filesystem::path input = folder / u8"ｶﾞｰﾃﾞﾝ・風景① 𠮷.png";
  test::WriteWholeFile(input, MaskedPalette());

  const ProgramRun info = RunTool({"info", Arg(input)});
  EXPECT_EQ(info.Status, 0) << info.Errors;
  EXPECT_EQ(info.Output.substr(0, info.Output.find("height")), NativeLineEnds("width=3\n"));

  const std::filesystem::path output = folder / u8"出力 𠮷.bmp";
  const std::filesystem::path mask = folder / u8"マスク①.bmp";
  const ProgramRun decode = RunTool({"decode", Arg(input), Arg(output), "--mask", Arg(mask)});
  ASSERT_EQ(decode.Status, 0) << decode.Errors;
  EXPECT_EQ(LoadBmp(output)->PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(LoadBmp(mask)->PixelFormat(), TPixelFormat::pf8bit);

  // A message naming a file names it in UTF-8, whatever the system's code page.
  const std::filesystem::path missing = folder / u8"無い 𠮷.png";
  const ProgramRun failed = RunTool({"info", Arg(missing)});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_NE(failed.Errors.find("\"" + Arg(missing) + "\""), std::string::npos) << failed.Errors;
}

}  // namespace
}  // namespace talvo
