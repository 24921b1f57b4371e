/*
 * Checks the small helpers the codec relies on: row sizes padded to four-byte multiples with their
 * range check, the absolute-difference table, nearest-colour palette search, conversions between
 * quads and palettes, grey ramps, and the maps between pixel formats and bit counts.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "png/PixelFormatBits.h"
#include "png/SFunc.h"

namespace talvo {
namespace {

// Row bits are rounded up to a multiple of 32 and then counted in bytes: 33 pixels at 1 bit is 33
// bits, which becomes 64 bits or 8 bytes; 2 pixels at 15 bits is 30 bits, which becomes 4 bytes.
TEST(ScanlineSize, RoundsRowsUpToFourBytes) {
  struct Case {
    int width, bits, bytes;
  };
  for (const auto& c : {Case{1, 1, 4}, Case{3, 24, 12}, Case{5, 8, 8}, Case{0, 24, 0}, Case{33, 1, 8}, Case{7, 4, 4},
                        Case{9, 4, 8}, Case{2, 15, 4}, Case{3, 16, 8}, Case{3, 32, 12}})
    EXPECT_EQ(ScanlineSize(c.width, c.bits), c.bytes) << c.width << "x" << c.bits;
  // The widest row that fits, and rows past the bitmap limit or of a negative width.
  EXPECT_EQ(ScanlineSize(0x7FFFFFFF, 1), 268435456);
  // The same width at 8 bits needs eight times the bytes of the 1-bit row that just fitted, so it
  // is refused with EInvalidGraphic.
  EXPECT_THROW(ScanlineSize(0x7FFFFFFF, 8), EInvalidGraphic);
  EXPECT_THROW(ScanlineSize(-1, 8), EInvalidGraphic);
}

// The table is indexed by the difference masked to 9 bits, so negative differences wrap: 3 - 6 =
// -3 becomes 509, which must hold 3. Index 256 (a difference of -256) holds 0.
TEST(AbsDifferenceTable, HoldsTheAbsoluteValueOfEveryChannelDifference) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; b += 17) EXPECT_EQ(kAbsDifference[(a - b) & 511], std::abs(a - b));
  EXPECT_EQ(kAbsDifference[256], 0);
}

TEST(NearestPaletteIndex, PicksTheClosestAndTheLowestOnTies) {
  const TPaletteEntry entries[] = {{10, 0, 0, 0}, {0, 0, 10, 0}, {5, 5, 5, 0}, {5, 5, 5, 0}};
  // Entries 0 and 1 each differ from (5, 0, 5) by 5 in two channels. A count of 2 keeps entries 2
  // and 3 out of the search.
  EXPECT_EQ(NearestPaletteIndex(entries, RGBColor(5, 0, 5), 2), 0);  // equal distance: lower index
  EXPECT_EQ(NearestPaletteIndex(entries, RGBColor(5, 5, 5), 4), 2);  // exact match returns at once
  EXPECT_EQ(NearestPaletteIndex(entries, RGBColor(0, 0, 9), 4), 1);
  // A count of zero or below searches nothing and yields index 0.
  EXPECT_EQ(NearestPaletteIndex(entries, RGBColor(0, 0, 9), 0), 0);
  EXPECT_EQ(NearestPaletteIndex(entries, RGBColor(0, 0, 9), -3), 0);
}

TEST(PaletteHelpers, ConvertBetweenQuadsAndPalettes) {
  const TRGBQuad quads[] = {{1, 2, 3, 9}, {4, 5, 6, 9}};
  const TPalette palette = CreatePaletteFromQuads(quads, 2);
  ASSERT_EQ(palette.Count(), 2);
  // Quad to palette reverses the first three bytes and drops the fourth. The way back clears it,
  // and an index past the count gives -1.
  EXPECT_EQ(palette[1], (TPaletteEntry{6, 5, 4, 0}));
  EXPECT_EQ(GetPaletteColor(palette, 0), RGBColor(3, 2, 1));
  EXPECT_EQ(GetPaletteColor(palette, 2), -1);
  TRGBQuad back[256];
  ASSERT_EQ(PaletteToQuads(palette, back), 2);
  EXPECT_EQ(back[1], (TRGBQuad{4, 5, 6, 0}));
  EXPECT_EQ(NearestPaletteColor(palette, RGBColor(6, 5, 5)), 1);
  EXPECT_EQ(NearestPaletteColor(TPalette(), RGBColor(6, 5, 5)), -1);
  EXPECT_EQ(PaletteToQuads(TPalette(), back), 0);
}

// Depth d gives 2^d entries spaced 255 / (2^d - 1) apart: depth 2 gives 0, 85, 170, 255. Depth 16
// gets the same 256-entry ramp as depth 8.
TEST(MakeGrayPalette, BuildsTheRampOfEachDepth) {
  struct Case {
    int depth, count, step;
  };
  for (const auto& c : {Case{1, 2, 255}, Case{2, 4, 85}, Case{4, 16, 17}, Case{8, 256, 1}, Case{16, 256, 1}}) {
    TRGBQuad quads[256];
    ASSERT_EQ(MakeGrayPalette(quads, c.depth), c.count) << c.depth;
    for (int k = 0; k < c.count; ++k) {
      const auto v = static_cast<std::uint8_t>(k * c.step);
      EXPECT_EQ(quads[k], (TRGBQuad{v, v, v, 0})) << c.depth << " entry " << k;
    }
  }
}

// Bit counts with no format of their own, such as 2, map to pf24bit. Ordinals past the known
// formats give 24 bits.
TEST(PixelFormatMaps, MapBitsAndOrdinals) {
  EXPECT_EQ(BitsToPixelFormat(1), TPixelFormat::pf1bit);
  EXPECT_EQ(BitsToPixelFormat(15), TPixelFormat::pf15bit);
  EXPECT_EQ(BitsToPixelFormat(32), TPixelFormat::pf32bit);
  EXPECT_EQ(BitsToPixelFormat(2), TPixelFormat::pf24bit);
  EXPECT_EQ(BitsToPixelFormat(24), TPixelFormat::pf24bit);
  EXPECT_EQ(PixelFormatToBits(TPixelFormat::pfDevice), 24);
  EXPECT_EQ(PixelFormatToBits(TPixelFormat::pfCustom), 15);
  EXPECT_EQ(PixelFormatToBits(TPixelFormat::pf16bit), 16);
  EXPECT_EQ(PixelFormatToBits(static_cast<TPixelFormat>(0x80 | 3)), 8);  // bit 7 is ignored
  EXPECT_EQ(PixelFormatToBits(static_cast<TPixelFormat>(12)), 24);
}

}  // namespace
}  // namespace talvo
