// Preparing a bitmap so that chosen colours draw exactly: a palette gains
// them where it has room, a bitmap is widened where it has none, and no pixel
// already there changes colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/ExactColors.h"
#include "platform/Palette.h"

namespace talvo {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kMidGrey = RGBColor(128, 128, 128);  // not a 15- or 16-bit colour
constexpr TColor kGreen251 = RGBColor(0, 251, 0);     // a 16-bit colour, not a 15-bit one

// count entries of dark, distinct colours, none of them red or blue.
TPalette DarkPalette(int count) {
  std::vector<TPaletteEntry> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back({static_cast<std::uint8_t>(i % 7 * 10), static_cast<std::uint8_t>(i / 7),
                       static_cast<std::uint8_t>(i % 11 * 10 + 1), 0});
  return TPalette(std::move(entries));
}

std::vector<TColor> Colours(const TBitmap& bitmap) {
  std::vector<TColor> colours;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) colours.push_back(bitmap.Pixel(x, y));
  return colours;
}

// Whether a rectangle filled in colour on a copy of bitmap reads back as it.
bool DrawsExactly(const TBitmap& bitmap, TColor colour) {
  TBitmap copy;
  copy.Assign(bitmap);
  copy.Canvas().Brush.Color = colour;
  copy.Canvas().FillRect({0, 0, 1, 1});
  return copy.Pixel(0, 0) == (colour & 0xFFFFFF);
}

void SetIndex(TBitmap& bitmap, int x, int y, int index) {
  const int bits = bitmap.BitsPerPixel();
  std::uint8_t& byte = bitmap.ScanLine(y)[x * bits / 8];
  const int shift = 8 - bits - (x * bits) % 8;
  byte = static_cast<std::uint8_t>((byte & ~(((1 << bits) - 1) << shift)) | (index << shift));
}

struct Case {
  std::string name;
  TPixelFormat format;
  int paletteEntries;  // 0: the format's own default palette or none
  int highestIndex;    // written into the last pixel; -1 leaves the pixels at 0
  std::vector<TColor> colours;
  TPixelFormat expectedFormat;
  int expectedEntries;  // palette entries afterwards
};

TEST(ExactColors, PalettesGainTheColoursOrTheBitmapIsWidened) {
  const std::vector<Case> cases = {
      {"1-bit, full", TPixelFormat::pf1bit, 2, 1, {kRed, kBlue}, TPixelFormat::pf8bit, 4},
      {"1-bit, one free entry", TPixelFormat::pf1bit, 1, -1, {kRed}, TPixelFormat::pf1bit, 2},
      {"1-bit, one free entry, two colours", TPixelFormat::pf1bit, 1, -1, {kRed, kBlue}, TPixelFormat::pf8bit, 3},
      {"4-bit, full", TPixelFormat::pf4bit, 16, 15, {kRed}, TPixelFormat::pf8bit, 17},
      {"4-bit, partial", TPixelFormat::pf4bit, 10, 9, {kRed, kBlue}, TPixelFormat::pf4bit, 12},
      {"4-bit, pixels past the palette", TPixelFormat::pf4bit, 10, 14, {kRed, kBlue}, TPixelFormat::pf8bit, 17},
      {"8-bit, partial", TPixelFormat::pf8bit, 200, 199, {kRed, kBlue}, TPixelFormat::pf8bit, 202},
      {"8-bit, room for one of two", TPixelFormat::pf8bit, 255, 254, {kRed, kBlue}, TPixelFormat::pf24bit, 255},
      {"8-bit, full", TPixelFormat::pf8bit, 256, 255, {kRed}, TPixelFormat::pf24bit, 256},
      {"8-bit, pixels past the palette", TPixelFormat::pf8bit, 4, 9, {kRed}, TPixelFormat::pf8bit, 11},
      {"8-bit, same colour twice", TPixelFormat::pf8bit, 200, 199, {kRed, kRed}, TPixelFormat::pf8bit, 201},
      {"16-bit, colours it holds", TPixelFormat::pf16bit, 0, -1, {kRed, kBlue, kGreen251}, TPixelFormat::pf16bit, 0},
      {"16-bit, grey it lacks", TPixelFormat::pf16bit, 0, -1, {kRed, kMidGrey}, TPixelFormat::pf24bit, 0},
      {"15-bit, green it lacks", TPixelFormat::pf15bit, 0, -1, {kGreen251}, TPixelFormat::pf24bit, 0},
      {"15-bit, colours it holds", TPixelFormat::pf15bit, 0, -1, {kRed, kBlue}, TPixelFormat::pf15bit, 0},
      {"24-bit", TPixelFormat::pf24bit, 0, -1, {kMidGrey}, TPixelFormat::pf24bit, 0},
      {"32-bit", TPixelFormat::pf32bit, 0, -1, {kMidGrey}, TPixelFormat::pf32bit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    if (c.paletteEntries > 0) bitmap.SetPalette(DarkPalette(c.paletteEntries));
    bitmap.SetSize(13, 3);
    // A few pixels of different colours, the last one holding the highest index.
    if (IsIndexed(c.format)) {
      SetIndex(bitmap, 0, 0, c.paletteEntries > 1 ? 1 : 0);
      if (c.highestIndex >= 0) SetIndex(bitmap, 12, 2, c.highestIndex);
    } else {
      for (int i = 0; i < bitmap.RowBytes(); ++i) bitmap.ScanLine(1)[i] = static_cast<std::uint8_t>(37 * i);
    }
    const auto before = Colours(bitmap);

    MakeColorsExact(bitmap, c.colours);
    EXPECT_EQ(bitmap.PixelFormat(), c.expectedFormat);
    if (c.expectedEntries > 0) {
      EXPECT_EQ(bitmap.Palette().Count(), c.expectedEntries);
    }
    EXPECT_EQ(Colours(bitmap), before);
    for (const TColor colour : c.colours) EXPECT_TRUE(DrawsExactly(bitmap, colour)) << std::hex << colour;
  }
}

TEST(ExactColors, ColoursAlreadyThereAndNoColourChangeNothing) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  TPalette palette = DarkPalette(256);
  std::vector<TPaletteEntry> entries = palette.Entries();
  entries[77] = {255, 0, 0, 0};
  entries[200] = {0, 0, 255, 0};
  bitmap.SetPalette(TPalette(entries));
  bitmap.SetSize(4, 4);
  const TColor colours[] = {kRed, kBlue, clNone, PaletteIndexColor(5)};
  MakeColorsExact(bitmap, colours);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(bitmap.Palette(), TPalette(entries));
  for (const TColor colour : {kRed, kBlue}) EXPECT_TRUE(DrawsExactly(bitmap, colour));
}

TEST(ExactColors, APaletteEntryColourBeyondThePaletteCountsByItsLowBytes) {
  // The canvas draws such a value as the colour of its low 24 bits.
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf4bit);
  bitmap.SetPalette(DarkPalette(3));
  bitmap.SetSize(2, 2);
  const TColor colours[] = {PaletteIndexColor(9)};
  MakeColorsExact(bitmap, colours);
  ASSERT_EQ(bitmap.Palette().Count(), 4);
  EXPECT_EQ(bitmap.Palette().ColorAt(3), RGBColor(9, 0, 0));
}

TEST(ExactColors, ABitmapWithoutPixelsIsLeftAlone) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf1bit);
  const TColor colours[] = {kRed, kBlue, kMidGrey};
  MakeColorsExact(bitmap, colours);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf1bit);
  EXPECT_EQ(bitmap.Palette().Count(), 2);
}

}  // namespace
}  // namespace talvo
