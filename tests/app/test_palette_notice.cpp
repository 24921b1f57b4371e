// The notice on palette pictures, through the whole pipeline: the letters and
// the background come out in the chosen colours whatever the palette holds,
// the rest of the picture keeps its colours, and a PNG stays a palette PNG
// whenever the colours fit. libpng and libjpeg read the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImageDecoders.h"
#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "app/core/StampNotice.h"
#include "platform/Canvas.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/png/LibpngDecoder.h"

namespace talvo {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr int kWidth = 180;
constexpr int kHeight = 40;
constexpr int kPngPalette = 3;
constexpr int kPngRgb = 2;

// count distinct dark colours, none of them red or blue, nearest to red and
// to blue among them being far from either.
std::vector<TColor> DarkPalette(int count) {
  std::vector<TColor> palette;
  for (int i = 0; i < count; ++i)
    palette.push_back(RGBColor(static_cast<std::uint8_t>(i % 8 * 9), static_cast<std::uint8_t>(i / 8 * 2),
                               static_cast<std::uint8_t>(i % 5 * 11)));
  return palette;
}

// The index each pixel of the test pictures holds: bands across the palette.
int IndexAt(int x, int y, int entries) { return (x / 7 + y / 5) % entries; }

// An uncompressed 1-, 4- or 8-bit BMP file of IndexAt, rows bottom-up.
std::vector<std::uint8_t> IndexedBmp(int bits, const std::vector<TColor>& palette) {
  const int rowBytes = (kWidth * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = pixels.data() + static_cast<std::size_t>(kHeight - 1 - y) * rowBytes;
    for (int x = 0; x < kWidth; ++x) {
      const int index = IndexAt(x, y, static_cast<int>(palette.size()));
      const int shift = 8 - bits - (x * bits) % 8;
      row[x * bits / 8] = static_cast<std::uint8_t>(row[x * bits / 8] | (index << shift));
    }
  }
  return test::BmpFile(kWidth, kHeight, bits, 0, palette, pixels);
}

TRect NoticeCell(const KirrunSetting& setting) {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TCanvas& canvas = scratch.Canvas();
  canvas.Font.Name = setting.font_name;
  canvas.Font.Size = kNoticeFontSize;
  canvas.Font.Bold = true;
  const TSize cell = canvas.TextExtent(kNoticeText);
  const TPoint at = NoticePosition({kWidth, kHeight}, cell, setting.corner_left, setting.corner_top);
  return {at.X, at.Y, at.X + cell.cx, at.Y + cell.cy};
}

// Glyphs such as "(" may reach a pixel or two past their text cell.
bool NearCell(const TRect& cell, int x, int y) {
  return x >= cell.Left - 2 && x < cell.Right + 2 && y >= cell.Top - 2 && y < cell.Bottom + 2;
}
bool InCell(const TRect& cell, int x, int y) {
  return x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom;
}

int ChannelDifference(TColor a, TColor b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
}

struct Case {
  std::string name;
  int bits;
  int entries;
  bool transparentBackground;
  TPixelFormat stampedFormat;  // the work bitmap's format after the stamp
  int pngColorType;
  int pngBitDepth;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"1-bit, full palette", 1, 2, false, TPixelFormat::pf8bit, kPngPalette, 8},
      {"1-bit, one free entry, clear background", 1, 1, true, TPixelFormat::pf1bit, kPngPalette, 1},
      {"4-bit, full palette", 4, 16, false, TPixelFormat::pf8bit, kPngPalette, 8},
      {"4-bit, partial palette", 4, 6, false, TPixelFormat::pf4bit, kPngPalette, 4},
      {"8-bit, full palette", 8, 256, false, TPixelFormat::pf24bit, kPngRgb, 8},
      {"8-bit, partial palette", 8, 200, false, TPixelFormat::pf8bit, kPngPalette, 8},
      {"8-bit, full palette, clear background", 8, 256, true, TPixelFormat::pf24bit, kPngRgb, 8},
  };
  return cases;
}

class PaletteNoticeTest : public testing::Test {
 protected:
  PaletteNoticeTest() {
    setting_.word_color = kRed;
    setting_.back_color = kBlue;
    setting_.corner_left = true;
  }

  // Converts the case's picture in the given format; returns the output's bytes.
  std::vector<std::uint8_t> Convert(const Case& c, int format) {
    setting_.back_trans = c.transparentBackground;
    setting_.format = format;
    test::WriteWholeFile(dir_ / "p.bmp", IndexedBmp(c.bits, DarkPalette(c.entries)));
    pipeline_.DropFiles({(dir_ / "p.bmp").string()});
    EXPECT_EQ(sink_.messages.back(), test::kAllDone);
    return test::ReadWholeFile(dir_ / (format == 0 ? "p.jpg" : "p.png"));
  }

  TColor SourceColour(const Case& c, int x, int y) const { return DarkPalette(c.entries)[IndexAt(x, y, c.entries)]; }

  test::ScratchDir dir_;
  KirrunSetting setting_;
  test::RecordingSink sink_;
  DropPipeline pipeline_{setting_, sink_};
};

TEST_F(PaletteNoticeTest, PngShowsTheChosenColoursExactlyAndStaysPaletteWhenTheyFit) {
  const TRect cell = NoticeCell(setting_);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = Convert(c, 1);
    const TBitmap& work = pipeline_.WorkBitmap();
    EXPECT_EQ(work.PixelFormat(), c.stampedFormat);

    const test::LibpngSamples samples = test::ReadSamplesWithLibpng(file);
    EXPECT_EQ(samples.colorType, c.pngColorType);
    EXPECT_EQ(samples.bitDepth, c.pngBitDepth);
    const test::DecodedPng png = test::DecodeWithLibpng(file);
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);

    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const TColor colour = png.At(x, y);
        ASSERT_EQ(colour, work.Pixel(x, y)) << x << "," << y;
        if (!NearCell(cell, x, y)) {
          ASSERT_EQ(colour, SourceColour(c, x, y)) << x << "," << y;
          continue;
        }
        if (!InCell(cell, x, y)) continue;
        if (colour == kRed)
          ++red;
        else if (colour == kBlue)
          ++blue;
        else
          ++other;
      }
    EXPECT_GT(red, 20);
    if (c.transparentBackground) {
      EXPECT_EQ(blue, 0);
    } else {
      EXPECT_GT(blue, red);
      // Letters on an indexed bitmap are not smoothed: every pixel of the cell
      // is one of the two colours.
      if (IsIndexed(c.stampedFormat)) {
        EXPECT_EQ(other, 0);
      }
    }
  }
}

TEST_F(PaletteNoticeTest, JpegShowsTheChosenColoursWithinJpegTolerance) {
  const TRect cell = NoticeCell(setting_);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const test::DecodedJpeg jpeg = test::DecodeJpeg(Convert(c, 0));
    const TBitmap& work = pipeline_.WorkBitmap();
    ASSERT_EQ(jpeg.width, kWidth);
    ASSERT_EQ(jpeg.height, kHeight);

    // Background: blue pixels whose neighbours two pixels around are blue too,
    // away from the edges that JPEG blurs, keep their colour. Letters: JPEG
    // smears thin strokes of one colour into the other, but keeps the mean
    // colour of the whole cell roughly (clipping of the saturated colours
    // moves it by up to about 15); the cell's pixels in the stamped bitmap
    // are the chosen colours exactly.
    int background = 0, letters = 0;
    long drawnSum[3] = {0, 0, 0}, decodedSum[3] = {0, 0, 0}, pixels = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = std::max(cell.Left, 0); x < std::min(cell.Right, kWidth); ++x) {
        const TColor drawn = work.Pixel(x, y);
        const TColor decoded = jpeg.At(x, y);
        for (int channel = 0; channel < 3; ++channel) {
          drawnSum[channel] += (drawn >> (8 * channel)) & 0xFF;
          decodedSum[channel] += (decoded >> (8 * channel)) & 0xFF;
        }
        ++pixels;
        if (drawn == kRed) ++letters;
        if (drawn != kBlue) continue;
        bool flat = true;
        for (int dy = -2; dy <= 2 && flat; ++dy)
          for (int dx = -2; dx <= 2 && flat; ++dx)
            flat = InCell(cell, x + dx, y + dy) && work.Pixel(x + dx, y + dy) == kBlue;
        if (!flat) continue;
        ++background;
        ASSERT_LE(ChannelDifference(decoded, kBlue), 16) << x << "," << y;
      }
    if (!c.transparentBackground) {
      EXPECT_GT(background, 10);
    }
    EXPECT_GT(letters, 20);
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(decodedSum[channel] / pixels, drawnSum[channel] / pixels, 24) << "channel " << channel;
  }
}

}  // namespace
}  // namespace talvo
