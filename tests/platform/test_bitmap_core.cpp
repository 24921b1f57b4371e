/*
 * Exercises TBitmap's pixel storage: rows padded to four bytes, resizing that keeps the
 * overlapping bytes and zeroes new ones, deep copies through Assign, and a size limit that leaves
 * a refused bitmap empty. It also checks that each packed and paletted format converts to 24-bit
 * blue-green-red without changing the source. Two further checks cover the highest palette index
 * found in the pixels, which skips row padding, and an OnChange handler that ChangeEventDetach
 * silences only while it is in scope.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

namespace talvo {
namespace {

TEST(Bitmap, RowsArePaddedToFourBytesAndResizingKeepsTheOverlap) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(3, 2);
  // Three 24-bit pixels take 9 bytes, padded up to 12.
  EXPECT_EQ(bitmap.RowBytes(), 12);
  bitmap.ScanLine(1)[0] = 0x11;
  bitmap.ScanLine(1)[8] = 0x22;
  bitmap.SetWidth(5);
  // Five pixels take 15 bytes, padded to 16; the old bytes 0 and 8 of row 1 survive, and byte 9,
  // now part of pixel 3, starts at zero.
  EXPECT_EQ(bitmap.RowBytes(), 16);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 0x11);
  EXPECT_EQ(bitmap.ScanLine(1)[8], 0x22);
  EXPECT_EQ(bitmap.ScanLine(1)[9], 0);
  bitmap.MakeEmpty();
  EXPECT_TRUE(bitmap.Empty());
  // An emptied bitmap has no rows, so asking for one throws.
  EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphic);
}

TEST(Bitmap, LargePicturesStartZeroedAndCopyDeeply) {
  // Large pixel blocks come from fresh pages rather than the heap.
  TBitmap big;
  big.SetPixelFormat(TPixelFormat::pf24bit);
  big.SetSize(1200, 1000);
  const std::uint8_t* last = big.ScanLine(999);
  EXPECT_TRUE(std::all_of(last, last + big.RowBytes(), [](std::uint8_t b) { return b == 0; }));
  // A row of 1200 pixels is 3600 bytes, so byte 3599 is the third byte of the last pixel, its red
  // in blue-green-red order; it is set before Assign and cleared after, to show the copy holds its
  // own bytes.
  big.ScanLine(999)[3599] = 0x5A;
  TBitmap copy;
  copy.Assign(big);
  big.ScanLine(999)[3599] = 0;
  EXPECT_EQ(copy.ScanLine(999)[3599], 0x5A);
  copy.SetSize(1200, 1001);  // reallocates, keeping the overlap
  EXPECT_EQ(copy.ScanLine(999)[3599], 0x5A);
  EXPECT_EQ(copy.ScanLine(1000)[0], 0);
  copy.SetPixelFormat(TPixelFormat::pf32bit);
  // Widening to 32 bits keeps that byte as the red of pixel (1199, 999).
  EXPECT_EQ(copy.Pixel(1199, 999), RGBColor(0x5A, 0, 0));
}

TEST(Bitmap, RefusesSizesBeyondTheLimit) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf32bit);
  // 70000 squared pixels at four bytes each exceed the limit, and a negative width is refused;
  // after both refusals the bitmap is still empty.
  EXPECT_THROW(bitmap.SetSize(70000, 70000), EInvalidGraphic);
  EXPECT_THROW(bitmap.SetSize(-1, 4), EInvalidGraphic);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(Bitmap, ConvertsEveryFormatToBlueGreenRed) {
  struct Case {
    TPixelFormat format;
    std::vector<std::uint8_t> pixel;
    TColor expected;
  };
  // Pixel bytes are little-endian: {0x00, 0xF8} reads as 0xF800, the top five bits of a 5-6-5
  // pixel; a 32-bit pixel stores blue, green, red and a fourth byte that the colour ignores.
  const std::vector<Case> cases = {
      {TPixelFormat::pf32bit, {0x10, 0x20, 0x30, 0x99}, RGBColor(0x30, 0x20, 0x10)},
      {TPixelFormat::pf16bit, {0x00, 0xF8}, RGBColor(255, 0, 0)},  // red 5 bits all set
      {TPixelFormat::pf16bit, {0xE0, 0x07}, RGBColor(0, 255, 0)},  // green 6 bits all set
      {TPixelFormat::pf15bit, {0x1F, 0x00}, RGBColor(0, 0, 255)},  // blue 5 bits all set
      {TPixelFormat::pf15bit, {0x00, 0x7C}, RGBColor(255, 0, 0)},
  };
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    bitmap.SetSize(1, 1);
    std::copy(c.pixel.begin(), c.pixel.end(), bitmap.ScanLine(0));
    const auto copy = bitmap.CopyAs24Bit();
    EXPECT_EQ(copy->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(copy->Pixel(0, 0), c.expected) << static_cast<int>(c.format);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);  // the source is unchanged
  }
}

TEST(Bitmap, ExpandsPalettesWhenConverting) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf4bit);
  bitmap.SetPalette(TPalette({{1, 2, 3, 0}, {200, 100, 50, 0}}));
  bitmap.SetSize(3, 1);
  // Four-bit pixels pack two to a byte, high nibble first: 0x01 gives pixel 0 index 0 and pixel 1
  // index 1.
  bitmap.ScanLine(0)[0] = 0x01;  // pixels 0, 1
  bitmap.ScanLine(0)[1] = 0x10;  // pixel 2 = 1
  const auto copy = bitmap.CopyAs24Bit();
  EXPECT_EQ(copy->Pixel(0, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(copy->Pixel(1, 0), RGBColor(200, 100, 50));
  EXPECT_EQ(copy->Pixel(2, 0), RGBColor(200, 100, 50));
  const std::uint8_t* row = copy->ScanLine(0);
  // Pixel 1 sits at bytes 3 to 5 as blue 50, green 100, red 200.
  EXPECT_EQ(row[3], 50);  // blue first
  EXPECT_EQ(row[5], 200);
}

TEST(Bitmap, AssignCopiesFormatPaletteTransparencyAndPixels) {
  TBitmap source;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  source.SetPalette(TPalette({{9, 8, 7, 0}}));
  source.SetSize(2, 2);
  source.ScanLine(1)[1] = 0;
  source.SetTransparent(true);
  source.SetTransparentColor(RGBColor(9, 8, 7));
  TBitmap copy;
  copy.Assign(source);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(copy.Palette(), source.Palette());
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_TRUE(copy.Transparent());
  EXPECT_EQ(copy.TransparentColor(), RGBColor(9, 8, 7));
  source.ScanLine(0)[0] = 5;
  EXPECT_EQ(copy.ScanLine(0)[0], 0);  // the write does not show in the copy
}

TEST(Bitmap, HighestIndexInUseReadsOnlyPixelsNotRowPadding) {
  struct Case {
    TPixelFormat format;
    int width;
    std::vector<std::uint8_t> row;  // the first row's bytes; the other rows stay 0
    int expected;
  };
  // A 4-bit row of width 3 reads nibbles 1, 2 and 7 and ignores the trailing F. A 1-bit row of
  // width 3 reads only the top three bits, so 0x1F gives 0 and 0x20 gives 1, and width 9 finds its
  // ninth pixel in the second byte's top bit. A format without palette indices reports -1.
  const std::vector<Case> cases = {
      {TPixelFormat::pf8bit, 3, {4, 9, 2, 0xFF}, 9},           // the fourth byte is padding
      {TPixelFormat::pf4bit, 3, {0x12, 0x7F, 0xFF, 0xFF}, 7},  // low nibble of byte 1 is past the width
      {TPixelFormat::pf4bit, 4, {0x12, 0x7F}, 15},
      {TPixelFormat::pf1bit, 3, {0x1F, 0xFF}, 0},  // only the top three bits are pixels
      {TPixelFormat::pf1bit, 3, {0x20}, 1},
      {TPixelFormat::pf1bit, 9, {0x00, 0x80}, 1},
      {TPixelFormat::pf24bit, 3, {9, 9, 9}, -1},
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(c.format);
    bitmap.SetSize(c.width, 2);
    std::copy(c.row.begin(), c.row.end(), bitmap.ScanLine(0));
    EXPECT_EQ(bitmap.HighestIndexInUse(), c.expected) << static_cast<int>(c.format) << " width " << c.width;
  }
  TBitmap empty;
  empty.SetPixelFormat(TPixelFormat::pf8bit);
  // A bitmap with no pixels has no index in use, so -1.
  EXPECT_EQ(empty.HighestIndexInUse(), -1);
}

TEST(Bitmap, ChangeEventCanBeDetachedAndReattached) {
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TGraphic&) { ++changes; };
  bitmap.SetSize(1, 1);
  EXPECT_EQ(changes, 1);
  {
    // While detach lives, resizes fire no change; leaving the scope restores the handler, so the
    // next SetSize counts again.
    ChangeEventDetach detach(bitmap);
    bitmap.SetSize(2, 2);
    EXPECT_EQ(changes, 1);
  }
  bitmap.SetSize(3, 3);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace talvo
