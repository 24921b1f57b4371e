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
    int bits;  // E: the source's effective bits
    bool gray = false, mask = false, palette = false;
    TPngOutputFormat expected;
  };
  // PngBitsPerPixel is the size of one output pixel: 16 for grey plus alpha, 24 for RGB, 32 for
  // RGBA, and the bit depth itself for single-sample types. Read together, the rows give the
  // rules. Grey sources under 8 bits keep their depth as type 0 and drop the mask. Palette sources
  // without grey become type 3 at their depth and also drop the mask. Grey from 8 bits up becomes
  // 8-bit type 0, or type 4 with a mask, and colour becomes type 2 or 6.
  const Case cases[] = {
      {.bits = 1,
       .gray = true,
       .mask = true,
       .palette = true,
       .expected = {.ColorType = 0, .BitDepth = 1, .PngBitsPerPixel = 1, .GrayOutput = true, .EffectiveBits = 1}},
      {.bits = 4,
       .gray = true,
       .palette = true,
       .expected = {.ColorType = 0, .BitDepth = 4, .PngBitsPerPixel = 4, .GrayOutput = true, .EffectiveBits = 4}},
      {.bits = 8,
       .gray = true,
       .palette = true,
       .expected = {.ColorType = 0, .BitDepth = 8, .PngBitsPerPixel = 8, .GrayOutput = true, .EffectiveBits = 8}},
      {.bits = 24,
       .gray = true,
       .expected = {.ColorType = 0, .BitDepth = 8, .PngBitsPerPixel = 8, .GrayOutput = true, .EffectiveBits = 8}},
      {.bits = 32,
       .gray = true,
       .mask = true,
       .expected = {.ColorType = 4,
                    .BitDepth = 8,
                    .PngBitsPerPixel = 16,
                    .GrayOutput = true,
                    .AlphaOutput = true,
                    .EffectiveBits = 8}},
      {.bits = 8,
       .gray = true,
       .mask = true,
       .palette = true,
       .expected = {.ColorType = 4,
                    .BitDepth = 8,
                    .PngBitsPerPixel = 16,
                    .GrayOutput = true,
                    .AlphaOutput = true,
                    .EffectiveBits = 8}},
      {.bits = 1,
       .mask = true,
       .palette = true,
       .expected = {.ColorType = 3, .BitDepth = 1, .PngBitsPerPixel = 1, .EffectiveBits = 1}},
      {.bits = 4,
       .palette = true,
       .expected = {.ColorType = 3, .BitDepth = 4, .PngBitsPerPixel = 4, .EffectiveBits = 4}},
      {.bits = 8,
       .mask = true,
       .palette = true,
       .expected = {.ColorType = 3, .BitDepth = 8, .PngBitsPerPixel = 8, .EffectiveBits = 8}},
      {.bits = 24, .expected = {.ColorType = 2, .BitDepth = 8, .PngBitsPerPixel = 24, .EffectiveBits = 24}},
      {.bits = 32, .expected = {.ColorType = 2, .BitDepth = 8, .PngBitsPerPixel = 24, .EffectiveBits = 32}},
      {.bits = 24,
       .mask = true,
       .expected = {.ColorType = 6, .BitDepth = 8, .PngBitsPerPixel = 32, .AlphaOutput = true, .EffectiveBits = 24}},
      {.bits = 32,
       .mask = true,
       .expected = {.ColorType = 6, .BitDepth = 8, .PngBitsPerPixel = 32, .AlphaOutput = true, .EffectiveBits = 32}},
      // Indexed without palette entries: grey of the same depth, never colour type 3.
      {.bits = 1,
       .expected = {.ColorType = 0, .BitDepth = 1, .PngBitsPerPixel = 1, .GrayOutput = true, .EffectiveBits = 1}},
      {.bits = 4,
       .mask = true,
       .expected = {.ColorType = 0, .BitDepth = 4, .PngBitsPerPixel = 4, .GrayOutput = true, .EffectiveBits = 4}},
      {.bits = 8,
       .mask = true,
       .expected = {.ColorType = 0, .BitDepth = 8, .PngBitsPerPixel = 8, .GrayOutput = true, .EffectiveBits = 8}},
  };
  // The streamed text names the failing row, since EXPECT_EQ reports only the two records.
  for (const Case& c : cases)
    EXPECT_EQ(DecideOutputFormat(c.bits, c.gray, c.mask, c.palette), c.expected)
        << "E=" << c.bits << " gray=" << c.gray << " mask=" << c.mask << " palette=" << c.palette;
}

TEST(GrayMap, IdentityWithoutPaletteAndGreyLevelsOtherwise) {
  // With no palette the map is the identity over the 2^bits indices, 0 to 15 here, and entry 16,
  // past the 4-bit range, stays 0.
  const auto identity = BuildGrayMap(TPalette(), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(identity[16], 0);

  const TPalette lightFirst({{255, 255, 255, 0}, {0, 0, 0, 0}});
  const TPalette darkFirst({{0, 0, 0, 0}, {255, 255, 255, 0}});
  // For 1 bit the level at index 0 follows which entry is lighter: 255 when entry 0 is white, 0
  // when it is black.
  EXPECT_EQ(BuildGrayMap(lightFirst, 1)[0], 255);
  EXPECT_EQ(BuildGrayMap(darkFirst, 1)[0], 0);
  EXPECT_EQ(BuildGrayMap(lightFirst, 1)[1], 0);  // only entry 0 is set for 1 bit

  const TPalette colours({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {200, 100, 50, 0}});
  const auto four = BuildGrayMap(colours, 4);
  // For 4 bits each entry is a 4-bit level. Red gives 19635 >> 12 = 4, green 38250 >> 12 = 9, blue
  // 7395 >> 12 = 1 and (200, 100, 50) gives 31850 >> 12 = 7. The unused fifth entry is 0.
  EXPECT_EQ(Bytes(four.begin(), four.begin() + 5), (Bytes{4, 9, 1, 7, 0}));  // (77R+150G+29B) >> 12
  const auto eight = BuildGrayMap(colours, 8);
  // For 8 bits the same sums are shifted by 8 instead: 19635 >> 8 = 76, 38250 >> 8 = 149, 7395 >>
  // 8 = 28 and 31850 >> 8 = 124.
  EXPECT_EQ(Bytes(eight.begin(), eight.begin() + 5), (Bytes{76, 149, 28, 124, 0}));
}

Bytes Convert(TRowConversion c, const Bytes& source, const Bytes& mask, int pngBits) {
  // The buffer is prefilled with 0xEE and has 8 spare bytes. Any row byte that ConvertRow leaves
  // unwritten still reads 0xEE and fails the comparison, while the spare bytes are cut off by the
  // resize below.
  Bytes out(static_cast<std::size_t>(ConvertedRowBytes(c, pngBits)) + 8, 0xEE);
  // An empty mask is passed as a null pointer, which every case without alpha output uses.
  ConvertRow(c, source.data(), mask.empty() ? nullptr : mask.data(), out.data());
  out.resize(static_cast<std::size_t>(ConvertedRowBytes(c, pngBits)));
  return out;
}

TEST(RowConversion, DirectColourLayouts) {
  struct Case {
    const char* name;
    int bits;
    bool gray = false, alpha = false;
    Bytes source;
    Bytes mask{};  // none without alpha output
    int pngBits;
    Bytes expected;
  };
  // Sources are little-endian words for 15 and 16 bits, and B, G, R bytes, plus a fourth byte for
  // 32, otherwise. 15-bit words hold 5-bit channels from bit 10 down and widen by v * 8 + v / 4,
  // so 0x0421 has each channel 1 and gives 8, and 31 gives 255. 16-bit words are 5-6-5 with green
  // widened by g * 4 + g / 16, so 63 gives 255 and 1 gives 4.
  const Case cases[] = {
      {.name = "15-bit white, black, bit 15 ignored",
       .bits = 15,
       .source = {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80},
       .pngBits = 24,
       .expected = {255, 255, 255, 0, 0, 0, 0, 0, 0}},
      {.name = "15-bit channels",
       .bits = 15,
       .source = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00},
       .pngBits = 24,
       .expected = {255, 0, 0, 0, 255, 0, 0, 0, 255}},
      {.name = "15-bit widening v*8 + v/4", .bits = 15, .source = {0x21, 0x04}, .pngBits = 24, .expected = {8, 8, 8}},
      {.name = "16-bit green 0x07E0, red, blue",
       .bits = 16,
       .source = {0xE0, 0x07, 0x00, 0xF8, 0x1F, 0x00},
       .pngBits = 24,
       .expected = {0, 255, 0, 255, 0, 0, 0, 0, 255}},
      {.name = "16-bit widening g*4 + g/16", .bits = 16, .source = {0x20, 0x00}, .pngBits = 24, .expected = {0, 4, 0}},
      {.name = "24-bit BGR to RGB with alpha",
       .bits = 24,
       .alpha = true,
       .source = {1, 2, 3, 4, 5, 6},
       .mask = {0, 200},
       .pngBits = 32,
       .expected = {3, 2, 1, 255, 6, 5, 4, 55}},
      {.name = "32-bit drops the fourth byte",
       .bits = 32,
       .source = {1, 2, 3, 99, 4, 5, 6, 98},
       .pngBits = 24,
       .expected = {3, 2, 1, 6, 5, 4}},
      {.name = "24-bit grey",
       .bits = 24,
       .gray = true,
       .source = {0, 0, 255, 255, 255, 255},
       .pngBits = 8,
       .expected = {76, 255}},
      {.name = "16-bit grey with alpha",
       .bits = 16,
       .gray = true,
       .alpha = true,
       .source = {0xE0, 0x07},
       .mask = {10},
       .pngBits = 16,
       .expected = {149, 245}},
  };
  for (const Case& c : cases) {
    // Count is the number of pixels: source bytes divided by 3 for 24 bits, 4 for 32 and 2 for the
    // 15- and 16-bit words, so six bytes of 15-bit data are three pixels.
    const TRowConversion conversion{
        .SourceBits = c.bits,
        .GrayOutput = c.gray,
        .AlphaOutput = c.alpha,
        .Count = static_cast<int>(c.source.size()) / (c.bits == 24   ? 3
                                                      : c.bits == 32 ? 4
                                                                     : 2),
    };
    // Grey cases use the same luma weights. The 24-bit bytes 0, 0, 255 are pure red and give 76.
    // The 16-bit green 0x07E0 widens to 255 and gives 149, while mask 10 becomes alpha 245.
    EXPECT_EQ(Convert(conversion, c.source, c.mask, c.pngBits), c.expected) << c.name;
  }
}

TEST(RowConversion, IndexedRowsWholeAndByPass) {
  const auto identity = BuildGrayMap(TPalette(), 4);
  // Entry 0 is lighter than entry 1, so with this map 1-bit grey output flips every index bit.
  const auto inverting = BuildGrayMap(TPalette({{255, 255, 255, 0}, {0, 0, 0, 0}}), 1);
  // Only the indices the cases use are set; every other entry is 0.
  std::array<std::uint8_t, 256> grey8{};
  grey8[3] = 90;
  grey8[7] = 10;
  std::array<std::uint8_t, 256> grey4{};
  grey4[0xA] = 0x3;
  grey4[0x5] = 0xC;
  // A pass takes Count pixels starting at index First, every Step pixels, and packs them from the
  // top bits of the output; cases that leave First and Step unset take the whole row. For example,
  // 1-bit from 1 by 2 with Count 6 picks bits 1, 3, 5, 7, 9 and 11 of 10110011 01000000. That is 0
  // 1 0 1 1 0, which gives 01011000 with zero padding.
  struct Case {
    const char* name;
    TRowConversion conversion;
    Bytes source;
    Bytes mask{};  // none without alpha output
    Bytes expected;
  };
  // In the inverted 1-bit pass, samples 1 and 0 come out as 0 and 1 and the six padding bits as
  // 1s. 4-bit passes step over nibbles: from 1 by 2 over 1 to 6 gives 2 4 6 and a zero nibble, and
  // from 2 by 4 over 1 to 8 gives 3 and 7. The 8-bit grey case maps 3 to 90 and 7 to 10, and turns
  // mask 0 and 255 into alpha 255 and 0.
  const Case cases[] = {
      // Whole 1-bit rows are copied, padding bits included.
      {.name = "1-bit whole",
       .conversion = {.SourceBits = 1, .Count = 10},
       .source = {0b10110011, 0b01111111},
       .expected = {0b10110011, 0b01111111}},
      {.name = "1-bit pass from 1 by 2",
       .conversion = {.SourceBits = 1, .First = 1, .Step = 2, .Count = 6},
       .source = {0b10110011, 0b01000000},
       .expected = {0b01011000}},
      {.name = "1-bit pass from 0 by 8",
       .conversion = {.SourceBits = 1, .First = 0, .Step = 8, .Count = 2},
       .source = {0b10000000, 0b00000000},
       .expected = {0b10000000}},
      {.name = "1-bit grey inverted",
       .conversion = {.SourceBits = 1, .GrayOutput = true, .GrayMap = &inverting, .Count = 8},
       .source = {0b10110011},
       .expected = {0b01001100}},
      {.name = "1-bit grey, pass, inverted",
       .conversion = {.SourceBits = 1, .GrayOutput = true, .GrayMap = &inverting, .First = 4, .Step = 8, .Count = 2},
       .source = {0b00001000, 0b00000000},
       .expected = {0b01111111}},
      {.name = "4-bit whole",
       .conversion = {.SourceBits = 4, .Count = 3},
       .source = {0x12, 0x34},
       .expected = {0x12, 0x34}},
      {.name = "4-bit pass from 1 by 2",
       .conversion = {.SourceBits = 4, .First = 1, .Step = 2, .Count = 3},
       .source = {0x12, 0x34, 0x56},
       .expected = {0x24, 0x60}},
      {.name = "4-bit grey map",
       .conversion = {.SourceBits = 4, .GrayOutput = true, .GrayMap = &grey4, .Count = 4},
       .source = {0xA5, 0x5A},
       .expected = {0x3C, 0xC3}},
      {.name = "4-bit grey identity",
       .conversion = {.SourceBits = 4, .GrayOutput = true, .GrayMap = &identity, .First = 2, .Step = 4, .Count = 2},
       .source = {0x12, 0x34, 0x56, 0x78},
       .expected = {0x37}},
      {.name = "8-bit indices",
       .conversion = {.SourceBits = 8, .Count = 3},
       .source = {5, 6, 7},
       .expected = {5, 6, 7}},
      {.name = "8-bit pass",
       .conversion = {.SourceBits = 8, .First = 1, .Step = 2, .Count = 2},
       .source = {5, 6, 7, 8},
       .expected = {6, 8}},
      {.name = "8-bit grey with alpha",
       .conversion = {.SourceBits = 8, .GrayOutput = true, .AlphaOutput = true, .GrayMap = &grey8, .Count = 2},
       .source = {3, 7},
       .mask = {0, 255},
       .expected = {90, 255, 10, 0}},
  };
  for (const Case& c : cases) {
    const TRowConversion& conversion = c.conversion;
    // Output bits per pixel equal the source depth, except for 8-bit grey with alpha, which writes
    // a grey byte and an alpha byte per pixel.
    const int pngBits = conversion.SourceBits == 8 && conversion.AlphaOutput ? 16 : conversion.SourceBits;
    EXPECT_EQ(Convert(conversion, c.source, c.mask, pngBits), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvo
