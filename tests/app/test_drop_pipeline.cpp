/*
 * Tests DropPipeline, which converts a list of dropped bitmap paths one at a time using the
 * KirrunSetting it reads at each drop. It stamps a notice text cell into the picture, saves JPEG
 * or PNG beside the source, and reports refused or failed files and a final summary through a
 * MessageSink. A fixture owns a scratch folder, the setting, a RecordingSink and the pipeline
 * built on them. Tests change setting_ between drops and read back the messages, the files and
 * pipeline_.WorkBitmap(). Helpers measure the notice cell on a canvas, count changed pixels around
 * it, and compare libjpeg and libpng decodes with the stamped bitmap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "ImageDecoders.h"
#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "app/core/StampNotice.h"
#include "platform/image/Canvas.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::kAllDone;
using test::kFailed;
using test::kRefused;
using test::kSomeFailed;
using test::Message;
using test::ReadWholeFile;
using test::RecordingSink;
using test::ScratchDir;
using test::WriteWholeFile;

// The solid colour of the input pictures, and so the background that pixel counts measure against.
constexpr TColor kGrey = RGBColor(128, 128, 128);
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);

// The settings most tests use: red cell, blue letters, JPEG at quality 100.
KirrunSetting TestSetting() {
  // Other fields keep their defaults, so format stays JPEG unless a test changes it.
  KirrunSetting setting;
  setting.back_color = kRed;
  setting.word_color = kBlue;
  return setting;
}

// Size of the notice's text cell as the canvas measures it in the setting's font.
TSize NoticeCell(const KirrunSetting& setting) {
  // The 1x1 bitmap only supplies a canvas to measure on. The font name, size 9 and bold must match
  // the stamp for the expected cell rectangles to line up.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TCanvas& canvas = scratch.Canvas();
  canvas.Font.Name = setting.font_name;
  canvas.Font.Size = 9;
  canvas.Font.Bold = true;
  return canvas.TextExtent(kNoticeText);
}

// Glyphs such as "(" may reach a pixel or two past their text cell.
constexpr int kGlyphOverhang = 2;

// Grows each side by the given amount: {10,10,50,22} inflated by 2 becomes {8,8,52,24}.
TRect Inflate(const TRect& r, int by) { return TRect{r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }
// Half-open: Right and Bottom lie outside the rectangle.
bool Contains(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Pixels that differ from background: how many lie inside cell, outside near, and in total.
struct StampCount {
  // A changed pixel in the 2-pixel ring around the cell counts only in changed, not in either of
  // the other two fields.
  int insideCell = 0;
  int outsideNear = 0;
  int changed = 0;
};

// Scans every pixel once. A pixel equal to the background is skipped; any other pixel is counted
// as changed, then as inside the cell or outside the inflated cell.
StampCount CountChanged(const TBitmap& bitmap, TColor background, const TRect& cell) {
  StampCount count;
  const TRect near = Inflate(cell, kGlyphOverhang);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) == background) continue;
      ++count.changed;
      if (Contains(cell, x, y))
        ++count.insideCell;
      else if (!Contains(near, x, y))
        ++count.outsideNear;
    }
  return count;
}

// The area of r clipped to the bitmap, and 0 when they do not overlap. For a 60x15 cell at
// {-25,-10,35,5} in a 40x10 picture, the result is 35 * 5 = 175.
int VisibleArea(const TRect& r, int width, int height) {
  return std::max(0, std::min(r.Right, width) - std::max(r.Left, 0)) *
         std::max(0, std::min(r.Bottom, height) - std::max(r.Top, 0));
}

// The largest absolute channel difference: (200,30,30) against (190,35,30) gives 10.
int ChannelDifference(TColor a, TColor b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

class DropPipelineTest : public testing::Test {
 protected:
  // Writes a solid 24-bit bitmap into the scratch folder and returns its path as DropFiles takes
  // it.
  std::string Bmp(const std::string& name, int width = 160, int height = 50, TColor colour = kGrey) {
    const auto path = dir_ / name;
    WriteWholeFile(path, test::MakeSolidBmp24(width, height, colour));
    return path.string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  ScratchDir dir_;
  KirrunSetting setting_ = TestSetting();
  RecordingSink sink_;
  // Members are built in declaration order, so setting_ and sink_ exist before pipeline_ is built
  // from them; tests then change setting_ between drops.
  DropPipeline pipeline_{setting_, sink_};
};

TEST_F(DropPipelineTest, ThreeFileDropWithRefusedMiddleFile) {
  const std::vector<std::string> paths{Bmp("a.bmp"), Bmp("b.BMP"), Bmp("c.bmp")};
  // Starts true, so the check also fails if no refusal is shown. At the refusal, a.jpg must exist
  // and c.jpg must not.
  bool thirdTouchedBeforeRefusal = true;
  sink_.onShow = [&](const std::string& text) {
    if (text == kNotBitmapText) thirdTouchedBeforeRefusal = Exists("c.jpg") || !Exists("a.jpg");
  };
  pipeline_.DropFiles(paths);

  // The upper-case b.BMP is refused, and the summary reports that not all files converted.
  EXPECT_EQ(sink_.messages, (std::vector<Message>{kRefused, kSomeFailed}));
  EXPECT_FALSE(thirdTouchedBeforeRefusal) << "the refusal must come after a.bmp and before c.bmp";
  EXPECT_TRUE(pipeline_.had_error());
  EXPECT_EQ(test::FileNamesIn(dir_.Path()), (std::vector<std::string>{"a.bmp", "a.jpg", "b.BMP", "c.bmp", "c.jpg"}));
}

TEST_F(DropPipelineTest, SummaryAfterEveryDropAndErrorFlagClearedPerDrop) {
  // A missing file fails and sets the flag. The next drop succeeds and clears it, and an empty
  // drop still shows the all-done summary.
  pipeline_.DropFiles({Path("missing.bmp")});
  EXPECT_TRUE(pipeline_.had_error());
  pipeline_.DropFiles({Bmp("a.b.bmp")});
  EXPECT_FALSE(pipeline_.had_error());
  pipeline_.DropFiles({});
  EXPECT_EQ(sink_.messages, (std::vector<Message>{kFailed, kSomeFailed, kAllDone, kAllDone}));
  // Only the last extension is replaced: a.b.bmp becomes a.b.jpg.
  EXPECT_TRUE(Exists("a.b.jpg"));
}

TEST_F(DropPipelineTest, LongPathsAreUsedWhole) {
  // Well past 255 bytes, with the extension at the very end.
  const auto folder = dir_.Path() / std::string(120, 'd') / std::string(120, 'e');
  std::filesystem::create_directories(folder);
  const auto source = folder / (std::string(60, 'f') + ".bmp");
  // Two 120-character folders plus a 64-character name put the path over 300 bytes.
  ASSERT_GT(source.string().size(), 300u);
  WriteWholeFile(source, test::MakeSolidBmp24(150, 30, kGrey));
  pipeline_.DropFiles({source.string()});
  EXPECT_EQ(sink_.messages, std::vector<Message>{kAllDone});
  EXPECT_TRUE(std::filesystem::exists(folder / (std::string(60, 'f') + ".jpg")));
}

TEST_F(DropPipelineTest, FileNamesUpToTheLongestAFolderTakesConvert) {
  // Whenever the output's name fits in its folder, so must the temporary file
  // it is written through.
  for (const std::int32_t format : {0, 1}) {
    setting_.format = format;
    // The length is the whole name with its extension. At 255 the stem is 251 'n's, and source and
    // output are both 255 bytes.
    for (std::size_t length = 250; length <= 255; ++length) {
      const std::string stem(length - 4, 'n');
      const std::string output = stem + (format == 0 ? ".jpg" : ".png");
      const std::string source = Bmp(stem + ".bmp", 30, 20);
      sink_.messages.clear();
      pipeline_.DropFiles({source});
      EXPECT_EQ(sink_.messages, std::vector<Message>{kAllDone}) << "format " << format << ", " << length << " bytes";
      if (format == 0)
        EXPECT_EQ(test::DecodeJpeg(ReadWholeFile(dir_ / output)).width, 30) << length;
      else
        EXPECT_EQ(test::DecodePng(ReadWholeFile(dir_ / output)).width, 30) << length;
      // Only the source and the output remain, so no temporary file is left after the save.
      EXPECT_EQ(test::FileNamesIn(dir_.Path()), (std::vector<std::string>{stem + ".bmp", output})) << length;
      // Both files are removed so that each length starts with an empty folder.
      std::filesystem::remove(source);
      std::filesystem::remove(dir_ / output);
    }
  }
}

TEST_F(DropPipelineTest, EachFailureIsCaughtAndTheDropGoesOn) {
  WriteWholeFile(dir_ / "text.bmp", {'h', 'e', 'l', 'l', 'o'});
  WriteWholeFile(dir_ / "empty.bmp", {});
  // A JPEG file under a bitmap's name.
  Bmp("real.bmp");
  // Converts real.bmp first, so that the renamed output gives a JPEG stored under a .bmp name.
  pipeline_.DropFiles({Path("real.bmp")});
  std::filesystem::rename(dir_ / "real.jpg", dir_ / "photo.bmp");
  std::filesystem::create_directory(dir_ / "folder.bmp");
  std::filesystem::create_directory(dir_ / "folder");
  // Drops the first conversion's summary.
  sink_.messages.clear();

  // Every name ending in .bmp fails at load, whatever it is: text, empty, JPEG, absent or a
  // directory. The directory "folder" has no extension and is refused.
  const struct {
    const char* name;
    Message expected;
  } cases[] = {
      {"text.bmp", kFailed},     {"empty.bmp", kFailed},  {"photo.bmp", kFailed},
      {"vanished.bmp", kFailed}, {"folder.bmp", kFailed}, {"folder", kRefused},
  };
  for (const auto& c : cases) {
    sink_.messages.clear();
    // Bmp rewrites after.bmp each round, and the previous after.jpg was removed, so its existence
    // proves this round converted it.
    pipeline_.DropFiles({Path(c.name), Bmp("after.bmp")});
    EXPECT_EQ(sink_.messages, (std::vector<Message>{c.expected, kSomeFailed})) << c.name;
    EXPECT_TRUE(Exists("after.jpg")) << "the file after " << c.name << " was not converted";
    std::filesystem::remove(dir_ / "after.jpg");
  }
  // after.jpg is removed each round, and no other output is present.
  EXPECT_EQ(test::FileNamesIn(dir_.Path()), (std::vector<std::string>{"after.bmp", "empty.bmp", "folder", "folder.bmp",
                                                                      "photo.bmp", "real.bmp", "text.bmp"}))
      << "a failed file must leave no output behind";
}

TEST_F(DropPipelineTest, ExistingOutputIsReplacedOnSuccessAndKeptOnFailure) {
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  WriteWholeFile(dir_ / "shot.jpg", old);
  // The four bytes start like a bitmap but cannot load, so the drop fails and the old shot.jpg
  // stays.
  WriteWholeFile(dir_ / "shot.bmp", {'B', 'M', 0, 0});
  pipeline_.DropFiles({Path("shot.bmp")});
  EXPECT_EQ(ReadWholeFile(dir_ / "shot.jpg"), old);

  // Overwrites shot.bmp with a valid bitmap; success replaces the old output.
  pipeline_.DropFiles({Bmp("shot.bmp")});
  EXPECT_EQ(sink_.messages.back(), kAllDone);
  EXPECT_NO_THROW(test::DecodeJpeg(ReadWholeFile(dir_ / "shot.jpg")));
}

struct CornerCase {
  int width;
  int height;
  bool left;
  bool top;
};

TEST_F(DropPipelineTest, NoticeCellSitsFivePixelsFromTheChosenEdgesAndIsClipped) {
  const TSize cell = NoticeCell(setting_);
  // The 40x10 cases rely on the cell being taller than the picture (12 > 10), so the cell is cut
  // at the top.
  ASSERT_GE(cell.cy, 12);
  ASSERT_GT(cell.cx, cell.cy);
  const CornerCase cases[] = {
      {160, 50, false, false},
      {160, 50, true, false},
      {160, 50, false, true},
      {160, 50, true, true},
      // Smaller than the cell: negative positions cut it at the left and top.
      {40, 10, false, false},
      {40, 10, true, true},
      {40, 10, true, false},
      {40, 10, false, true},
  };
  for (const CornerCase& c : cases) {
    setting_.corner_left = c.left;
    setting_.corner_top = c.top;
    sink_.messages.clear();
    pipeline_.DropFiles({Bmp("p.bmp", c.width, c.height)});
    ASSERT_EQ(sink_.messages, std::vector<Message>{kAllDone});

    // The cell sits 5 pixels from the chosen edges. On a 160-wide picture, a 60-wide cell on the
    // right starts at 95 and ends at 155.
    const int x = c.left ? 5 : c.width - cell.cx - 5;
    const int y = c.top ? 5 : c.height - cell.cy - 5;
    const TRect expected{x, y, x + cell.cx, y + cell.cy};
    // The opaque cell covers every one of its visible pixels, and nothing
    // beyond it but the glyphs' overhang changes.
    const StampCount count = CountChanged(pipeline_.WorkBitmap(), kGrey, expected);
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.left ? " left" : " right") +
                              (c.top ? " top" : " bottom");
    // The cell is opaque, so every visible pixel of it differs from grey.
    EXPECT_EQ(count.insideCell, VisibleArea(expected, c.width, c.height)) << where;
    EXPECT_EQ(count.outsideNear, 0) << where;
    // Changed pixels outside the cell, which can only be glyph overhang, stay under half the cell
    // width.
    EXPECT_LT(count.changed - count.insideCell, cell.cx / 2) << where;
  }
}

TEST_F(DropPipelineTest, TransparentBackgroundLeavesThePictureAroundTheLetters) {
  // With a transparent background only the letters are drawn, with no filled cell.
  setting_.back_trans = true;
  pipeline_.DropFiles({Bmp("p.bmp")});
  const TBitmap& work = pipeline_.WorkBitmap();
  const TSize cell = NoticeCell(setting_);
  // The right and bottom edges are 160 - 5 and 50 - 5.
  const TRect expected{160 - cell.cx - 5, 50 - cell.cy - 5, 155, 45};
  const StampCount count = CountChanged(work, kGrey, expected);
  EXPECT_EQ(count.outsideNear, 0);
  EXPECT_LT(count.insideCell, cell.cx * cell.cy / 2) << "letters only, no filled cell";
  int letterPixels = 0;
  for (int y = 0; y < work.Height(); ++y)
    for (int x = 0; x < work.Width(); ++x) {
      // No pixel is the cell colour, so the red background was not painted anywhere.
      ASSERT_NE(work.Pixel(x, y), kRed);
      if (work.Pixel(x, y) == kBlue) ++letterPixels;
    }
  // The blue letters must still appear.
  EXPECT_GT(letterPixels, 20);
}

// JPEG keeps luminance at full resolution and colour at half: compare
// brightness pixel by pixel and colour as 8x8 block averages.
struct JpegError {
  // Mean absolute luma difference per pixel, and mean absolute difference of 8x8 block channel
  // means.
  double lumaPerPixel = 0;
  double colourPerBlock = 0;
};

// Luma with the ITU-R BT.601 weights.
double Luma(TColor c) { return 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c); }

JpegError CompareWithJpeg(const TBitmap& work, const test::DecodedJpeg& jpeg) {
  JpegError error;
  for (int y = 0; y < jpeg.height; ++y)
    for (int x = 0; x < jpeg.width; ++x) error.lumaPerPixel += std::abs(Luma(jpeg.At(x, y)) - Luma(work.Pixel(x, y)));
  // Averages over all width * height pixels.
  error.lumaPerPixel /= jpeg.width * jpeg.height;
  int blocks = 0;
  // Only whole 8x8 blocks are compared. A 200x96 picture has 25 * 12 = 300 of them, and edge
  // remainders are skipped.
  for (int by = 0; by + 8 <= jpeg.height; by += 8)
    for (int bx = 0; bx + 8 <= jpeg.width; bx += 8) {
      double sum[2][3] = {};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const TColor both[2] = {jpeg.At(x, y), work.Pixel(x, y)};
          for (int i = 0; i < 2; ++i) {
            sum[i][0] += RedOf(both[i]);
            sum[i][1] += GreenOf(both[i]);
            sum[i][2] += BlueOf(both[i]);
          }
        }
      // Dividing each block sum by 64 turns it into a mean, so the difference is per block, not
      // per pixel.
      for (int ch = 0; ch < 3; ++ch) error.colourPerBlock += std::abs(sum[0][ch] - sum[1][ch]) / 64;
      ++blocks;
    }
  // Averages over blocks and the three channels.
  error.colourPerBlock /= blocks * 3;
  return error;
}

TEST_F(DropPipelineTest, JpegDecodesBackToTheStampedPicture) {
  // A picture with detail: a gradient in each channel.
  WriteWholeFile(
      dir_ / "g.bmp", test::MakeBmp(200, 96, 24, {}, [](int x, int y) {
        // Red follows x (up to 199), green is 2y (up to 190), and blue is fixed at 90, giving
        // detail in two channels.
        return static_cast<std::uint32_t>(RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), 90));
      }));
  // Lower imagequality gives a larger DC quantiser and looser error limits.
  const struct {
    int imagequality;
    int lumaQuantDc;  // the standard table's 16 scaled to the JPEG quality
    double lumaTolerance;
    double colourTolerance;
  } cases[] = {{10, 1, 1.0, 2.0}, {5, 16, 4.0, 4.0}, {1, 80, 12.0, 10.0}};
  for (const auto& c : cases) {
    setting_.imagequality = c.imagequality;  // the live record is read at each drop
    pipeline_.DropFiles({Path("g.bmp")});
    const test::DecodedJpeg jpeg = test::DecodeJpeg(ReadWholeFile(dir_ / "g.jpg"));
    EXPECT_EQ(jpeg.lumaQuantDc, c.lumaQuantDc) << "imagequality " << c.imagequality;
    // The output must be three-component, baseline and carry a JFIF marker.
    EXPECT_EQ(jpeg.components, 3);
    EXPECT_FALSE(jpeg.progressive);
    EXPECT_TRUE(jpeg.jfif);
    const TBitmap& work = pipeline_.WorkBitmap();
    // The sizes must match before the comparison, which reads both pictures at the JPEG's
    // coordinates.
    ASSERT_EQ(jpeg.width, work.Width());
    ASSERT_EQ(jpeg.height, work.Height());
    const JpegError error = CompareWithJpeg(work, jpeg);
    EXPECT_LT(error.lumaPerPixel, c.lumaTolerance) << "imagequality " << c.imagequality;
    EXPECT_LT(error.colourPerBlock, c.colourTolerance) << "imagequality " << c.imagequality;
  }
}

TEST_F(DropPipelineTest, PaletteBitmapStaysIndexedAndIsWrittenInFullColour) {
  // Indices 0 to 3 colour the quadrants; kRed and kBlue are also present, so the stamped cell can
  // stay indexed.
  const std::vector<TColor> palette{
      RGBColor(200, 30, 30), RGBColor(30, 200, 30), RGBColor(30, 30, 200), RGBColor(230, 230, 40), kRed, kBlue};
  WriteWholeFile(dir_ / "p.bmp", test::MakeBmp(64, 64, 8, palette, [](int x, int y) {
                   // The index is (x >= 32) + 2 * (y >= 32): top-left 0, top-right 1, bottom-left
                   // 2, bottom-right 3.
                   return static_cast<std::uint32_t>((x < 32 ? 0 : 1) + (y < 32 ? 0 : 2));
                 }));
  setting_.corner_top = true;
  setting_.corner_left = true;
  pipeline_.DropFiles({Path("p.bmp")});
  ASSERT_EQ(sink_.messages, std::vector<Message>{kAllDone});
  EXPECT_EQ(pipeline_.WorkBitmap().PixelFormat(), TPixelFormat::pf8bit);
  // The top-left cell starts at (5,5) and reads back exactly red in the 8-bit bitmap.
  EXPECT_EQ(pipeline_.WorkBitmap().Pixel(5, 5), kRed);

  const test::DecodedJpeg jpeg = test::DecodeJpeg(ReadWholeFile(dir_ / "p.jpg"));
  EXPECT_EQ(jpeg.components, 3);
  // (48,48) and (48,40) lie in quadrant 3, and (16,48) in quadrant 2.
  EXPECT_LT(ChannelDifference(jpeg.At(48, 48), palette[3]), 8);
  EXPECT_LT(ChannelDifference(jpeg.At(16, 48), palette[2]), 8);
  EXPECT_LT(ChannelDifference(jpeg.At(48, 40), palette[3]), 8);
  // Inside the cell, next to blue letters, so the JPEG colour is allowed to drift much further.
  EXPECT_LT(ChannelDifference(jpeg.At(6, 6), kRed), 40);
}

TEST_F(DropPipelineTest, PngFormatWritesWhatLibpngDecodesToTheStampedPixels) {
  setting_.format = 1;
  // PNG is compared exactly at both quality settings.
  for (int quality : {10, 1}) {
    setting_.imagequality = quality;
    pipeline_.DropFiles({Bmp("s.bmp", 70, 30)});
    ASSERT_EQ(sink_.messages.back(), kAllDone) << "imagequality " << quality;
    EXPECT_FALSE(Exists("s.jpg"));
    const test::DecodedImage png = test::DecodePng(ReadWholeFile(dir_ / "s.png"));
    const TBitmap& work = pipeline_.WorkBitmap();
    ASSERT_EQ(png.width, work.Width());
    ASSERT_EQ(png.height, work.Height());
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) ASSERT_EQ(png.At(x, y), work.Pixel(x, y)) << x << "," << y;
  }
}

// Progress names the file in hand, counted from 1, and comes only while a
// file is converted: never for a refused or failed file's message, nor after it.
TEST_F(DropPipelineTest, ProgressNamesTheFileInHandOnlyWhileOneIsConverted) {
  // a.bmp and d.bmp are valid, b.txt is refused by name, and c.bmp is overwritten below with one
  // byte so that it fails to load.
  const std::vector<std::string> paths = {Bmp("a.bmp"), Path("b.txt"), Path("c.bmp"), Bmp("d.bmp")};
  test::WriteWholeFile(dir_ / "c.bmp", {'x'});
  std::vector<std::tuple<int, int, std::string, int>> calls;
  std::vector<std::size_t> callsAtMessage;
  pipeline_.OnProgress = [&](int number, int total, const std::string& path, int percent) {
    calls.emplace_back(number, total, path, percent);
  };
  // Records how many progress calls came before each message.
  sink_.onShow = [&](const std::string&) { callsAtMessage.push_back(calls.size()); };
  pipeline_.DropFiles(paths);

  ASSERT_FALSE(calls.empty());
  // File 1 of 4 at 0 percent.
  EXPECT_EQ(calls.front(), std::make_tuple(1, 4, paths[0], 0)) << "the first file is announced before it is read";
  EXPECT_EQ(calls.back(), std::make_tuple(4, 4, paths[3], 100));
  int previous = 1;
  for (const auto& [number, total, path, percent] : calls) {
    EXPECT_EQ(total, 4);
    ASSERT_GE(number, previous) << "files are taken in order";
    previous = number;
    EXPECT_NE(number, 2) << "a refused file is never in hand";
    EXPECT_EQ(path, paths[static_cast<std::size_t>(number) - 1]);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
  std::map<int, int> lastPercent;
  for (const auto& [number, total, path, percent] : calls) lastPercent[number] = percent;
  // File 2 has no entry because it was never in hand. File 3 stops at 0 when it fails to load.
  EXPECT_EQ(lastPercent, (std::map<int, int>{{1, 100}, {3, 0}, {4, 100}}))
      << "a converted file ends at 100, the broken one when it fails to load";
  // The broken c.bmp is taken up, fails, and its box comes after its last
  // report: nothing is reported between that box and d.bmp's first report.
  ASSERT_EQ(sink_.messages, (std::vector<Message>{kRefused, kFailed, kSomeFailed}));
  ASSERT_EQ(callsAtMessage.size(), 3u);
  // callsAtMessage[1] counts the calls before the failure box: the last of them is for file 3, and
  // the next is d.bmp at 0.
  EXPECT_EQ(std::get<0>(calls[callsAtMessage[1] - 1]), 3);
  EXPECT_EQ(calls[callsAtMessage[1]], std::make_tuple(4, 4, paths[3], 0));
  EXPECT_EQ(callsAtMessage[2], calls.size()) << "nothing is reported after the last file";
  // The refused and failed messages name their paths; the summary names none.
  EXPECT_EQ(sink_.files, (std::vector<std::string>{paths[1], paths[2], ""})) << "the messages name their files";
}

TEST_F(DropPipelineTest, PngOutputReportsTheEncodersProgress) {
  setting_.format = 1;
  std::vector<int> percents;
  pipeline_.OnProgress = [&](int number, int, const std::string&, int percent) {
    if (number == 1) percents.push_back(percent);
  };
  pipeline_.DropFiles({Bmp("p.bmp", 40, 60)});
  ASSERT_EQ(sink_.messages.back(), kAllDone);
  // At least one report falls strictly between 0 and 100, so the encoder's own progress is passed
  // on.
  EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
  // The reports never go backwards.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

}  // namespace
}  // namespace talvo
