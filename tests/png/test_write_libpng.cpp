// Every combination of source format, grey, mask, interlace and filter mode
// is written, checked by pngcheck, decoded by libpng and compared pixel for
// pixel with the samples the encoder must produce, computed here from the
// bitmap's own colours.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/PackedPixels.h"
#include "test_write_support.h"

namespace talvo::test {
namespace {

// Neither size is a multiple of 8, so packed 1- and 4-bit rows end partway through a byte and the
// Adam7 passes get uneven column counts.
constexpr int kWidth = 13;
constexpr int kHeight = 11;

struct Source {
  const char* name;
  TPixelFormat format;
  int bits;
  // Empty for 15 bits and up; MakeSource applies it only when it is not empty.
  TPalette palette;  // for indexed formats
};

// Draws three bytes per entry from a seeded mt19937, keeping the low 8 bits of each draw, and
// leaves the fourth byte 0. The same count and seed always give the same palette.
TPalette RandomPalette(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<TPaletteEntry> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                       static_cast<std::uint8_t>(random()), 0});
  return TPalette(entries);
}

// The two 1-bit palettes cover both grey orders. In light-first, entry 0 is the lighter, which
// flips 1-bit grey output; dark-first, with greys 18 and 208, keeps the bits as they are.
std::vector<Source> Sources() {
  return {
      {"1bit_light_first", TPixelFormat::pf1bit, 1, TPalette({{255, 255, 255, 0}, {0, 0, 0, 0}})},
      {"1bit_dark_first", TPixelFormat::pf1bit, 1, TPalette({{10, 20, 30, 0}, {200, 210, 220, 0}})},
      {"4bit", TPixelFormat::pf4bit, 4, RandomPalette(16, 4)},
      {"8bit", TPixelFormat::pf8bit, 8, RandomPalette(256, 8)},
      {"15bit", TPixelFormat::pf15bit, 15, {}},
      {"16bit", TPixelFormat::pf16bit, 16, {}},
      {"24bit", TPixelFormat::pf24bit, 24, {}},
      {"32bit", TPixelFormat::pf32bit, 32, {}},
  };
}

// Rows of three kinds so that the adaptive filter meets different data:
// random bytes, a horizontal ramp and a copy of the row above.
std::unique_ptr<TBitmap> MakeSource(const Source& source, unsigned seed) {
  auto bitmap = RandomBitmap(source.format, kWidth, kHeight, seed);
  if (!source.palette.Empty()) bitmap->SetPalette(source.palette);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    // Row 0 is always random, so each copy row (y % 3 == 2) has a row above it. Ramp bytes i * 7
    // wrap modulo 256 once i passes 36.
    if (y % 3 == 1)
      for (int i = 0; i < bitmap->RowBytes(); ++i) row[i] = static_cast<std::uint8_t>(i * 7);
    else if (y % 3 == 2)
      std::memcpy(row, bitmap->ScanLine(y - 1), static_cast<std::size_t>(bitmap->RowBytes()));
  }
  return bitmap;
}

// Integer luma whose weights sum to 256, e.g. (10, 20, 30) gives 4640 >> 8 = 18.
int GrayOf(TColor c) { return (77 * RedOf(c) + 150 * GreenOf(c) + 29 * BlueOf(c)) >> 8; }

struct Expected {
  int colorType;
  int bitDepth;
  std::vector<std::uint8_t> rgba;
};

// Applies the format rules of the encoder. Palette sources without grey become type 3 at their
// depth, and sub-8-bit grey becomes type 0 at the source depth; both ignore the mask. Other grey
// output is 8-bit type 0 or 4, and colour output is type 2 or 6. The pixels are given as the RGBA
// that libpng decodes.
Expected ExpectedImage(const Source& source, const TBitmap& bitmap, const TBitmap* mask, bool gray) {
  const bool indexed = source.bits <= 8;
  const bool alpha = mask != nullptr && !(indexed && !gray) && !(gray && source.bits < 8);
  Expected e;
  if (indexed && !gray) {
    e = {3, source.bits, {}};
  } else if (gray && source.bits < 8) {
    e = {0, source.bits, {}};
  } else if (gray) {
    e = {alpha ? 4 : 0, 8, {}};
  } else {
    e = {alpha ? 6 : 2, 8, {}};
  }
  const TPalette& palette = bitmap.Palette();
  // 1-bit grey is written as bits. Light-first has greys 255 > 0, which sets invert1, so index 0
  // decodes as (0 ^ 1) * 255 = 255.
  const bool invert1 = source.bits == 1 && GrayOf(palette.ColorAt(0)) > GrayOf(palette.ColorAt(1));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const TColor c = bitmap.Pixel(x, y);
      int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
      if (gray) {
        int level = GrayOf(c);
        if (source.bits == 1) level = (PackedIndex(bitmap, x, y) ^ (invert1 ? 1 : 0)) * 255;
        // 4-bit grey keeps a 4-bit level from the palette entry, which libpng widens by 17, so
        // level 15 becomes 255 and pure red, level 4, becomes 68.
        if (source.bits == 4) {
          const TColor entry = palette.ColorAt(PackedIndex(bitmap, x, y));
          level = ((77 * RedOf(entry) + 150 * GreenOf(entry) + 29 * BlueOf(entry)) >> 12) * 17;
        }
        r = g = b = level;
      }
      // The mask counts only when alpha is written; otherwise every decoded pixel is opaque 255.
      const int a = alpha ? 255 - mask->ScanLine(y)[x] : 255;
      e.rgba.insert(e.rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)});
    }
  }
  return e;
}

// 8 sources, 2 grey settings, 2 mask settings, 2 interlace settings and 6 filter modes make 384
// encodes. The seed advances twice per source, so each bitmap and mask is drawn from its own seed.
TEST(EncoderAgainstLibpng, EveryFormatGreyMaskInterlaceAndFilterModeDecodesToThePrescribedPixels) {
  unsigned seed = 1;
  for (const Source& source : Sources()) {
    const auto bitmap = MakeSource(source, seed++);
    const auto mask = RandomMask(kWidth, kHeight, seed++);
    for (const bool gray : {false, true}) {
      for (const bool withMask : {false, true}) {
        const Expected expected = ExpectedImage(source, *bitmap, withMask ? mask.get() : nullptr, gray);
        for (const int interlace : {0, 1}) {
          for (int filter = 0; filter <= 5; ++filter) {
            SCOPED_TRACE(std::string(source.name) + " gray=" + std::to_string(gray) +
                         " mask=" + std::to_string(withMask) + " interlace=" + std::to_string(interlace) +
                         " filter=" + std::to_string(filter));
            const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
              e.Metadata.Grayscale = gray;
              e.AlphaBitmap = withMask ? mask.get() : nullptr;
              e.Interlace = interlace;
              e.FilterMode = filter;
            });
            EXPECT_EQ(PngcheckComplaint(file), "");
            const DecodedPng decoded = DecodeWithLibpng(file);
            ASSERT_EQ(decoded.error, "");
            EXPECT_EQ(decoded.width, kWidth);
            EXPECT_EQ(decoded.height, kHeight);
            EXPECT_EQ(decoded.colorType, expected.colorType);
            EXPECT_EQ(decoded.bitDepth, expected.bitDepth);
            EXPECT_EQ(decoded.interlace, interlace);
            EXPECT_EQ(decoded.rgba, expected.rgba);
            const std::vector<std::uint8_t> types = FilterTypes(ParseChunks(file));
            ASSERT_FALSE(types.empty());
            // Mode 0 is adaptive and may pick any of the PNG filter types 0 to 4 per row; mode n
            // forces type n - 1 on every row.
            for (const std::uint8_t type : types) {
              if (filter == 0)
                EXPECT_LE(type, 4);
              else
                EXPECT_EQ(type, filter - 1);
            }
          }
        }
      }
    }
  }
}

// A 40 by 9 image without interlace has 9 rows, each with one filter byte, and adaptive mode is
// expected to pick None for every 4-bit row.
TEST(EncoderAgainstLibpng, AdaptiveModeOnFourBitSourcesKeepsNoneOnEveryRow) {
  auto bitmap = RandomBitmap(TPixelFormat::pf4bit, 40, 9, 77);
  bitmap->SetPalette(RandomPalette(16, 3));
  const auto file = Encode(*bitmap, [](TDUVOZAWriteStream& e) { e.FilterMode = 0; });
  const auto types = FilterTypes(ParseChunks(file));
  ASSERT_EQ(types.size(), 9u);
  for (const auto type : types) EXPECT_EQ(type, 0);
}

// Mode 1 is filter None, and modes 6, 7 and 255 must produce the same file byte for byte.
TEST(EncoderAgainstLibpng, FilterModesAboveFiveWriteTheSameBytesAsNone) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 20, 7, 5);
  const auto none = Encode(*bitmap, [](TDUVOZAWriteStream& e) { e.FilterMode = 1; });
  for (const int mode : {6, 7, 255})
    EXPECT_EQ(Encode(*bitmap, [mode](TDUVOZAWriteStream& e) { e.FilterMode = mode; }), none) << mode;
}

TEST(EncoderAgainstLibpng, SmallImagesSkipTheEmptyAdam7Passes) {
  // Rows in the data: 1x1 has only pass 1 (1 row); 4x4 skips passes 2 and 3
  // (1 + 1 + 1 + 2 + 2 rows); 1x5 has no pass that starts right of column 0.
  struct Case {
    int width, height;
    std::size_t rows;
  };
  // 2x1 has one row in pass 1 and one in pass 6, which starts at column 1.
  for (const Case c : {Case{1, 1, 1}, Case{4, 4, 7}, Case{2, 1, 2}, Case{1, 5, 1 + 1 + 1 + 2}}) {
    auto bitmap = RandomBitmap(TPixelFormat::pf24bit, c.width, c.height, 9);
    const auto file = Encode(*bitmap, [](TDUVOZAWriteStream& e) { e.Interlace = 1; });
    EXPECT_EQ(FilterTypes(ParseChunks(file)).size(), c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(PngcheckComplaint(file), "");
    const DecodedPng decoded = DecodeWithLibpng(file);
    ASSERT_EQ(decoded.error, "");
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 4;
        // Compared with the source colour directly, since without grey or mask the 24-bit pixels
        // pass through unchanged.
        EXPECT_EQ(RGBColor(decoded.rgba[at], decoded.rgba[at + 1], decoded.rgba[at + 2]), bitmap->Pixel(x, y));
      }
  }
}

TEST(EncoderAgainstLibpng, IndexedBitmapWithoutPaletteIsWrittenAsGreyOfItsDepth) {
  for (const auto& [format, bits] :
       {std::pair{TPixelFormat::pf1bit, 1}, std::pair{TPixelFormat::pf4bit, 4}, std::pair{TPixelFormat::pf8bit, 8}}) {
    auto bitmap = RandomBitmap(format, 9, 3, 21);
    bitmap->SetPalette(TPalette());
    const auto file =
        Encode(*bitmap, [](TDUVOZAWriteStream& e) { e.Metadata.TransparentColor = PaletteIndexColor(1); });
    EXPECT_EQ(PngcheckComplaint(file), "") << bits;
    const DecodedPng decoded = DecodeWithLibpng(file);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.colorType, 0);
    EXPECT_EQ(decoded.bitDepth, bits);
    // libpng widens grey samples to 8 bits, so index v decodes as v * 255 / (2^bits - 1): the
    // scale is 255 for 1 bit, 17 for 4 and 1 for 8.
    const int scale = 255 / ((1 << bits) - 1);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(decoded.rgba[(static_cast<std::size_t>(y) * 9 + x) * 4], PackedIndex(*bitmap, x, y) * scale);
    const auto chunks = ParseChunks(file);
    EXPECT_EQ(FindChunk(chunks, "PLTE"), nullptr);
    const PngChunk* trns = FindChunk(chunks, "tRNS");
    ASSERT_NE(trns, nullptr);
    // A grey tRNS holds one 16-bit big-endian sample, here the bytes 0 and 1 for index 1.
    EXPECT_EQ(trns->data, (std::vector<std::uint8_t>{0, 1}));  // the index is the grey sample
  }
}

}  // namespace
}  // namespace talvo::test
