// The encoder's output-format decision, grey map and row conversion, row by row.
#include <gtest/gtest.h>

#include <vector>

#include "png/write/OutputFormat.h"
#include "png/write/RowConvert.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OutputFormatDecision, FollowsTheTableRowForRow) {
  struct Case {
    int e;
    bool gray, mask, palette;
    TPngOutputFormat expected;  // colour type, depth, bits, grey, alpha, E after
  };
  const Case cases[] = {
      {1, true, true, true, {0, 1, 1, true, false, 1}},
      {4, true, false, true, {0, 4, 4, true, false, 4}},
      {8, true, false, true, {0, 8, 8, true, false, 8}},
      {24, true, false, false, {0, 8, 8, true, false, 8}},
      {32, true, true, false, {4, 8, 16, true, true, 8}},
      {8, true, true, true, {4, 8, 16, true, true, 8}},
      {1, false, true, true, {3, 1, 1, false, false, 1}},
      {4, false, false, true, {3, 4, 4, false, false, 4}},
      {8, false, true, true, {3, 8, 8, false, false, 8}},
      {24, false, false, false, {2, 8, 24, false, false, 24}},
      {32, false, false, false, {2, 8, 24, false, false, 32}},
      {24, false, true, false, {6, 8, 32, false, true, 24}},
      {32, false, true, false, {6, 8, 32, false, true, 32}},
      // Indexed without palette entries: grey of the same depth, never colour type 3.
      {1, false, false, false, {0, 1, 1, true, false, 1}},
      {4, false, true, false, {0, 4, 4, true, false, 4}},
      {8, false, true, false, {0, 8, 8, true, false, 8}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideOutputFormat(c.e, c.gray, c.mask, c.palette), c.expected)
        << "E=" << c.e << " gray=" << c.gray << " mask=" << c.mask << " palette=" << c.palette;
}

TEST(GrayMap, IdentityWithoutPaletteAndGreyLevelsOtherwise) {
  const auto identity = BuildGrayMap(TPalette(), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(identity[16], 0);

  const TPalette lightFirst({{255, 255, 255, 0}, {0, 0, 0, 0}});
  const TPalette darkFirst({{0, 0, 0, 0}, {255, 255, 255, 0}});
  EXPECT_EQ(BuildGrayMap(lightFirst, 1)[0], 255);
  EXPECT_EQ(BuildGrayMap(darkFirst, 1)[0], 0);
  EXPECT_EQ(BuildGrayMap(lightFirst, 1)[1], 0);  // only entry 0 is set for 1 bit

  const TPalette colours({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {200, 100, 50, 0}});
  const auto four = BuildGrayMap(colours, 4);
  EXPECT_EQ(Bytes(four.begin(), four.begin() + 5), (Bytes{4, 9, 1, 7, 0}));  // (77R+150G+29B) >> 12
  const auto eight = BuildGrayMap(colours, 8);
  EXPECT_EQ(Bytes(eight.begin(), eight.begin() + 5), (Bytes{76, 149, 28, 124, 0}));
}

Bytes Convert(TRowConversion c, const Bytes& source, const Bytes& mask, int pngBits) {
  Bytes out(static_cast<std::size_t>(ConvertedRowBytes(c, pngBits)) + 8, 0xEE);
  ConvertRow(c, source.data(), mask.empty() ? nullptr : mask.data(), out.data());
  out.resize(static_cast<std::size_t>(ConvertedRowBytes(c, pngBits)));
  return out;
}

TEST(RowConversion, DirectColourLayouts) {
  struct Case {
    const char* name;
    int bits;
    bool gray, alpha;
    Bytes source;
    Bytes mask;
    int pngBits;
    Bytes expected;
  };
  const Case cases[] = {
      {"15-bit white, black, bit 15 ignored",
       15,
       false,
       false,
       {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80},
       {},
       24,
       {255, 255, 255, 0, 0, 0, 0, 0, 0}},
      {"15-bit channels",
       15,
       false,
       false,
       {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00},
       {},
       24,
       {255, 0, 0, 0, 255, 0, 0, 0, 255}},
      {"15-bit widening v*8 + v/4", 15, false, false, {0x21, 0x04}, {}, 24, {8, 8, 8}},
      {"16-bit green 0x07E0, red, blue",
       16,
       false,
       false,
       {0xE0, 0x07, 0x00, 0xF8, 0x1F, 0x00},
       {},
       24,
       {0, 255, 0, 255, 0, 0, 0, 0, 255}},
      {"16-bit widening g*4 + g/16", 16, false, false, {0x20, 0x00}, {}, 24, {0, 4, 0}},
      {"24-bit BGR to RGB with alpha", 24, false, true, {1, 2, 3, 4, 5, 6}, {0, 200}, 32, {3, 2, 1, 255, 6, 5, 4, 55}},
      {"32-bit drops the fourth byte", 32, false, false, {1, 2, 3, 99, 4, 5, 6, 98}, {}, 24, {3, 2, 1, 6, 5, 4}},
      {"24-bit grey", 24, true, false, {0, 0, 255, 255, 255, 255}, {}, 8, {76, 255}},
      {"16-bit grey with alpha", 16, true, true, {0xE0, 0x07}, {10}, 16, {149, 245}},
  };
  for (const Case& c : cases) {
    TRowConversion conversion;
    conversion.SourceBits = c.bits;
    conversion.GrayOutput = c.gray;
    conversion.AlphaOutput = c.alpha;
    conversion.Count = static_cast<int>(c.source.size()) / (c.bits == 24 ? 3 : c.bits == 32 ? 4 : 2);
    EXPECT_EQ(Convert(conversion, c.source, c.mask, c.pngBits), c.expected) << c.name;
  }
}

TEST(RowConversion, IndexedRowsWholeAndByPass) {
  const auto identity = BuildGrayMap(TPalette(), 4);
  const auto inverting = BuildGrayMap(TPalette({{255, 255, 255, 0}, {0, 0, 0, 0}}), 1);
  std::array<std::uint8_t, 256> grey8{};
  grey8[3] = 90;
  grey8[7] = 10;
  std::array<std::uint8_t, 256> grey4{};
  grey4[0xA] = 0x3;
  grey4[0x5] = 0xC;
  struct Case {
    const char* name;
    int bits;
    bool gray, alpha;
    const std::array<std::uint8_t, 256>* map;
    int first, step, count;
    Bytes source, mask, expected;
  };
  const Case cases[] = {
      // Whole 1-bit rows are copied, padding bits included.
      {"1-bit whole", 1, false, false, nullptr, 0, 1, 10, {0b10110011, 0b01111111}, {}, {0b10110011, 0b01111111}},
      {"1-bit pass from 1 by 2", 1, false, false, nullptr, 1, 2, 6, {0b10110011, 0b01000000}, {}, {0b01011000}},
      {"1-bit pass from 0 by 8", 1, false, false, nullptr, 0, 8, 2, {0b10000000, 0b00000000}, {}, {0b10000000}},
      {"1-bit grey inverted", 1, true, false, &inverting, 0, 1, 8, {0b10110011}, {}, {0b01001100}},
      {"1-bit grey, pass, inverted", 1, true, false, &inverting, 4, 8, 2, {0b00001000, 0b00000000}, {}, {0b01111111}},
      {"4-bit whole", 4, false, false, nullptr, 0, 1, 3, {0x12, 0x34}, {}, {0x12, 0x34}},
      {"4-bit pass from 1 by 2", 4, false, false, nullptr, 1, 2, 3, {0x12, 0x34, 0x56}, {}, {0x24, 0x60}},
      {"4-bit grey map", 4, true, false, &grey4, 0, 1, 4, {0xA5, 0x5A}, {}, {0x3C, 0xC3}},
      {"4-bit grey identity", 4, true, false, &identity, 2, 4, 2, {0x12, 0x34, 0x56, 0x78}, {}, {0x37}},
      {"8-bit indices", 8, false, false, nullptr, 0, 1, 3, {5, 6, 7}, {}, {5, 6, 7}},
      {"8-bit pass", 8, false, false, nullptr, 1, 2, 2, {5, 6, 7, 8}, {}, {6, 8}},
      {"8-bit grey with alpha", 8, true, true, &grey8, 0, 1, 2, {3, 7}, {0, 255}, {90, 255, 10, 0}},
  };
  for (const Case& c : cases) {
    TRowConversion conversion;
    conversion.SourceBits = c.bits;
    conversion.GrayOutput = c.gray;
    conversion.AlphaOutput = c.alpha;
    conversion.GrayMap = c.map;
    conversion.First = c.first;
    conversion.Step = c.step;
    conversion.Count = c.count;
    const int pngBits = c.bits == 8 && c.alpha ? 16 : c.bits;
    EXPECT_EQ(Convert(conversion, c.source, c.mask, pngBits), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvo
