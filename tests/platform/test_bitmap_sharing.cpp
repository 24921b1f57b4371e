// Copies of a bitmap share their pixels until one side writes; a write on
// either side never shows in the other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Bmp.h"
#include "platform/Canvas.h"
#include "platform/Stream.h"

namespace talvo {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);

// A 24-bit picture whose every byte differs from its neighbours.
void FillPattern(TBitmap& bitmap, int width, int height, std::uint8_t seed) {
  // Byte i of row y is seed + 7y + i, so with seed 1, byte 2 of row 1 is 10; a change to any
  // single byte then shows in a row comparison.
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < bitmap.RowBytes(); ++i) bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(seed + 7 * y + i);
}

// Every row's bytes, read without writing.
std::vector<std::vector<std::uint8_t>> Rows(const TBitmap& bitmap) {
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    rows.emplace_back(row, row + bitmap.RowBytes());
  }
  return rows;
}

// Colours as Pixel resolves them, row by row, so paletted and direct bitmaps can be compared by
// what they show.
std::vector<TColor> Colours(const TBitmap& bitmap) {
  std::vector<TColor> colours;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) colours.push_back(bitmap.Pixel(x, y));
  return colours;
}

std::vector<std::uint8_t> BmpBytes(TBitmap& bitmap) {
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Bytes();
}

// A named way of writing to a bitmap, so one test can run every write against both sides of a
// shared pair.
struct Write {
  std::string name;
  std::function<void(TBitmap&)> apply;
};

std::vector<Write> Writes() {
  return {
      {"writable scan line", [](TBitmap& b) { b.ScanLine(1)[2] ^= 0xFF; }},
      {"canvas fill",
       [](TBitmap& b) {
         b.Canvas().Brush.Color = kRed;
         b.Canvas().FillRect({0, 0, 2, 2});
       }},
      {"stretch of another bitmap onto it",
       [](TBitmap& b) {
         TBitmap dot;
         dot.SetSize(1, 1);
         b.Canvas().StretchBitmap({1, 1, 3, 2}, dot);
       }},
      {"stretch of itself onto itself",
       [](TBitmap& b) {
         // The bitmap is both the source and the target of this stretch.
         b.Canvas().StretchBitmap({0, 0, 2, 2}, b);
       }},
      {"resize", [](TBitmap& b) { b.SetSize(b.Width() + 1, b.Height()); }},
      {"pixel format", [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::pf32bit); }},
      {"BMP load",
       [](TBitmap& b) {
         TBitmap other;
         FillPattern(other, 2, 2, 99);
         TMemoryStream stream(BmpBytes(other));
         b.LoadFromStream(stream);
       }},
  };
}

TEST(BitmapSharing, AWriteOnEitherSideLeavesTheOtherAsItWas) {
  for (const Write& write : Writes()) {
    for (const bool writeTheCopy : {false, true}) {
      SCOPED_TRACE(write.name + (writeTheCopy ? " on the copy" : " on the original"));
      TBitmap original;
      FillPattern(original, 5, 3, 1);
      TBitmap copy;
      copy.Assign(original);
      // Assign shares the pixel block instead of copying it; each write below must end that
      // sharing for the writer only.
      ASSERT_TRUE(copy.SharesPixelsWith(original));
      const auto before = Rows(original);

      TBitmap& writer = writeTheCopy ? copy : original;
      const TBitmap& other = writeTheCopy ? original : copy;
      write.apply(writer);
      EXPECT_FALSE(writer.SharesPixelsWith(other));
      // Every write in the list must change the writer's rows, while the other side keeps both its
      // 24-bit format and its bytes.
      EXPECT_NE(Rows(writer), before);
      EXPECT_EQ(other.PixelFormat(), TPixelFormat::pf24bit);
      EXPECT_EQ(Rows(other), before);
    }
  }
}

TEST(BitmapSharing, ReadingNeverCopiesThePixels) {
  TBitmap original;
  FillPattern(original, 6, 4, 3);
  TBitmap copy;
  copy.Assign(original);
  const TBitmap& reader = copy;

  // Reads go through a const reference, and std::as_const picks the read-only ScanLine on the
  // original too; equal addresses show that nothing was copied.
  const std::uint8_t* row = reader.ScanLine(2);
  EXPECT_EQ(row, std::as_const(original).ScanLine(2));
  EXPECT_EQ(reader.Pixel(1, 1), original.Pixel(1, 1));
  const auto wide = reader.CopyAs24Bit();  // already 24 bits: a third sharer
  EXPECT_TRUE(wide->SharesPixelsWith(original));
  EXPECT_EQ(BmpBytes(copy), BmpBytes(original));
  TBitmap target;
  target.SetSize(6, 4);
  // The copy serves only as the stretch source, which counts as a read.
  target.Canvas().StretchBitmap({0, 0, 6, 4}, copy);
  EXPECT_EQ(Colours(target), Colours(original));

  // After all these reads the pair still shares, at the same row address.
  EXPECT_TRUE(copy.SharesPixelsWith(original));
  EXPECT_EQ(std::as_const(copy).ScanLine(2), row);
}

TEST(BitmapSharing, OnlyTheWriterLeavesAGroupOfSharers) {
  TBitmap a;
  FillPattern(a, 4, 2, 5);
  TBitmap b;
  b.Assign(a);
  TBitmap c;
  c.Assign(b);
  // Only b leaves the block; a and c keep sharing the unchanged first byte, which is the seed, 5.
  b.ScanLine(0)[0] = 0xEE;
  EXPECT_TRUE(a.SharesPixelsWith(c));
  EXPECT_FALSE(b.SharesPixelsWith(a));
  EXPECT_EQ(a.ScanLine(0)[0], 5);
  EXPECT_EQ(c.ScanLine(0)[0], 5);
  EXPECT_EQ(b.ScanLine(0)[0], 0xEE);
}

TEST(BitmapSharing, TheLastOwnerWritesInPlace) {
  TBitmap copy;
  const std::uint8_t* shared = nullptr;
  {
    TBitmap original;
    FillPattern(original, 4, 2, 9);
    copy.Assign(original);
    shared = std::as_const(original).ScanLine(1);
  }
  // The original went out of scope in the block, leaving copy the sole owner, so its non-const
  // ScanLine writes in place and returns the same address.
  EXPECT_EQ(copy.ScanLine(1), shared);
  // Assigning a bitmap to itself keeps its block.
  copy.Assign(copy);
  EXPECT_EQ(copy.ScanLine(1), shared);
}

TEST(BitmapSharing, PaletteAndTransparencyChangesStayOnTheirSide) {
  TBitmap original;
  original.SetPixelFormat(TPixelFormat::pf8bit);
  original.SetPalette(TPalette({{10, 20, 30, 0}, {40, 50, 60, 0}}));
  original.SetSize(3, 2);
  original.ScanLine(1)[2] = 1;
  TBitmap copy;
  copy.Assign(original);
  const auto colours = Colours(original);

  // Palette and transparency belong to each bitmap: the copy's new palette and transparent colour
  // leave the original's colours, two-entry palette and flag as they were.
  copy.SetPalette(TPalette({{1, 1, 1, 0}, {2, 2, 2, 0}}));
  copy.SetTransparent(true);
  copy.SetTransparentColor(RGBColor(2, 2, 2));
  EXPECT_EQ(Colours(original), colours);
  EXPECT_EQ(original.Palette().Count(), 2);
  EXPECT_EQ(original.Palette().ColorAt(1), RGBColor(40, 50, 60));
  EXPECT_FALSE(original.Transparent());
  // Index 1 now resolves through the copy's palette to (2, 2, 2).
  EXPECT_EQ(copy.Pixel(2, 1), RGBColor(2, 2, 2));

  // Converting the original to 24 bits resolves its indices through its own palette, so its pixel
  // becomes (40, 50, 60) while the copy stays 8-bit.
  original.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(copy.Pixel(2, 1), RGBColor(2, 2, 2));
  EXPECT_EQ(original.Pixel(2, 1), RGBColor(40, 50, 60));
}

// Both copies start out sharing the original's block and are written at the same time on two
// threads; each must end with only its own value, 1 or 2, in every byte, and the original must
// stay untouched.
TEST(BitmapSharing, CopiesWrittenOnTwoThreadsKeepTheirOwnPixels) {
  TBitmap original;
  FillPattern(original, 64, 64, 0);
  const auto before = Rows(original);
  std::vector<TBitmap> copies(2);
  for (auto& copy : copies) copy.Assign(original);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&copies, i] {
      TBitmap& mine = copies[static_cast<std::size_t>(i)];
      for (int y = 0; y < mine.Height(); ++y)
        for (int x = 0; x < mine.RowBytes(); ++x) mine.ScanLine(y)[x] = static_cast<std::uint8_t>(i + 1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(Rows(original), before);
  for (int i = 0; i < 2; ++i) {
    for (const auto& row : Rows(copies[static_cast<std::size_t>(i)]))
      for (const std::uint8_t byte : row) ASSERT_EQ(byte, i + 1);
  }
}

}  // namespace
}  // namespace talvo
