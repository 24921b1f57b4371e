// Malformed, truncated and oversized BMP data: every case raises
// EInvalidGraphic with its message (or loads safely where the format's
// writers are known to bend a rule), never reads or writes out of bounds.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/image/Bitmap.h"
#include "platform/io/Stream.h"
#include "support/BmpFiles.h"
#include "support/PackedPixels.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const std::string& name) { return test::ReadWholeFile(test::DataDir() / "bmp" / (name + ".bmp")); }

void Put16(Bytes& b, std::size_t offset, std::uint16_t v) { bmp::WriteLE16(b.data() + offset, v); }
void Put32(Bytes& b, std::size_t offset, std::uint32_t v) { bmp::WriteLE32(b.data() + offset, v); }

// File header offsets of the fields the cases patch.
constexpr std::size_t kOffPixelOffset = 10, kOffHeaderSize = 14, kOffWidth = 18, kOffHeight = 22, kOffPlanes = 26,
                      kOffBits = 28, kOffCompression = 30, kOffImageSize = 34, kOffColorsUsed = 46, kOffRedMask = 54,
                      kOffGreenMask = 58, kOffBlueMask = 62;

// A BMP file with an INFO header, a grey-ramp palette of paletteEntries
// entries and pixels as they are.
Bytes MakeBmp(int width, int height, int bits, std::uint32_t compression, int paletteEntries, const Bytes& pixels) {
  return test::BmpFile(width, height, bits, compression, test::GreyLevels(paletteEntries), pixels);
}

void Load(const Bytes& file, TBitmap& bitmap) {
  TReadOnlyMemoryStream stream(file);
  ReadBmp(stream, bitmap);
}

// Loads file expecting EInvalidGraphic with message; the bitmap is left empty.
void ExpectRefused(const Bytes& file, const std::string& message) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  try {
    Load(file, bitmap);
    ADD_FAILURE() << "loaded, expected: " << message;
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), message);
  }
  EXPECT_TRUE(bitmap.Empty());
}

struct Patch {
  std::size_t offset;
  int size;  // 2 or 4 bytes
  std::uint32_t value;
};

struct Corruption {
  const char* what;
  const char* fixture;
  std::vector<Patch> patches;
  const char* message;
};

TEST(BmpHostile, CorruptHeadersRaiseTheirMessages) {
  const auto minus = [](int v) { return static_cast<std::uint32_t>(v); };
  const std::vector<Corruption> cases = {
      {"signature", "info-24bit", {{0, 2, 0x5842}}, bmp::kNotBitmap},
      {"header size", "info-24bit", {{kOffHeaderSize, 4, 20}}, bmp::kBadHeader},
      {"planes", "info-24bit", {{kOffPlanes, 2, 2}}, bmp::kBadHeader},
      {"bit count", "info-24bit", {{kOffBits, 2, 7}}, bmp::kBadBitCount},
      {"jpeg compression", "info-24bit", {{kOffCompression, 4, bmp::kBiJpeg}}, bmp::kBadCompression},
      {"rle8 on 24 bits", "info-24bit", {{kOffCompression, 4, bmp::kBiRle8}}, bmp::kBadBitCount},
      {"bit fields on 8 bits", "info-8bit", {{kOffCompression, 4, bmp::kBiBitFields}}, bmp::kBadBitCount},
      {"negative width", "info-24bit", {{kOffWidth, 4, minus(-5)}}, bmp::kBadDimensions},
      {"height of INT_MIN", "info-24bit", {{kOffHeight, 4, minus(INT_MIN)}}, bmp::kBadDimensions},
      {"40000 x 40000 pixels", "info-1bit", {{kOffWidth, 4, 40000}, {kOffHeight, 4, 40000}}, kBitmapTooLarge},
      {"30000 x 30000 claimed, 112 bytes present",
       "info-8bit",
       {{kOffWidth, 4, 30000}, {kOffHeight, 4, 30000}},
       bmp::kTruncated},
      {"rle 30000 x 30000 from 142 bytes",
       "info-rle8",
       {{kOffWidth, 4, 30000}, {kOffHeight, 4, 30000}},
       bmp::kRleTooShort},
      {"rle 2000 x 2000 from the 4 bytes its header claims",
       "info-rle8",
       {{kOffWidth, 4, 2000}, {kOffHeight, 4, 2000}, {kOffImageSize, 4, 4}},
       bmp::kRleTooShort},
      {"pixel offset past the end", "info-24bit", {{kOffPixelOffset, 4, 1000}}, bmp::kBadPixelOffset},
      {"pixel offset inside the header", "info-24bit", {{kOffPixelOffset, 4, 20}}, bmp::kBadPixelOffset},
      {"pixel offset leaving rows short", "info-24bit", {{kOffPixelOffset, 4, 60}}, bmp::kTruncated},
      {"gapped red mask", "v5-rgb565", {{kOffRedMask, 4, 0xF801}}, bmp::kBadBitFields},
      {"mask beyond 16 bits", "v5-rgb565", {{kOffRedMask, 4, 0x1F0000}}, bmp::kBadBitFields},
      {"no colour masks",
       "v5-rgb565",
       {{kOffRedMask, 4, 0}, {kOffGreenMask, 4, 0}, {kOffBlueMask, 4, 0}},
       bmp::kBadBitFields},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Fixture(c.fixture);
    for (const Patch& p : c.patches)
      (p.size == 2 ? Put16(file, p.offset, static_cast<std::uint16_t>(p.value)) : Put32(file, p.offset, p.value));
    ExpectRefused(file, c.message);
  }
}

// Every prefix of a valid file is refused with EInvalidGraphic (not a stream
// error), and the bitmap stays empty. RLE data may lack its final
// end-of-bitmap marker once every row has been closed.
TEST(BmpHostile, FilesCutAnywhereAreRefused) {
  for (const char* name : {"info-8bit", "core-4bit", "v5-rgb565", "v5-argb4444", "info-rle8", "topdown-24bit"}) {
    SCOPED_TRACE(name);
    const Bytes file = Fixture(name);
    const std::size_t complete = std::string(name).find("rle") != std::string::npos ? file.size() - 2 : file.size();
    for (std::size_t length = 0; length < complete; ++length) {
      const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      TBitmap bitmap;
      EXPECT_THROW(Load(prefix, bitmap), EInvalidGraphic) << "length " << length;
      EXPECT_TRUE(bitmap.Empty());
    }
  }
}

TEST(BmpHostile, DibBlocksAreCheckedAgainstTheirSize) {
  TBitmap source;
  source.SetPixelFormat(TPixelFormat::pf8bit);
  source.SetSize(5, 3);
  const Bytes block = WriteDib(source);
  for (std::size_t length = 0; length < block.size(); ++length) {
    TBitmap bitmap;
    EXPECT_THROW(ReadDib(std::span(block.data(), length), bitmap), EInvalidGraphic) << "length " << length;
  }
  Bytes hugeTable = block;
  Put32(hugeTable, kOffColorsUsed - bmp::kFileHeaderSize, 0xFFFFFFFF);
  TBitmap bitmap;
  EXPECT_THROW(ReadDib(hugeTable, bitmap), EInvalidGraphic);
}

// A hand-made RLE4 picture with every kind of operation: encoded runs
// alternate their two nibbles, absolute runs carry a pad byte after an odd
// byte count, a delta skips pixels, and skipped pixels stay 0.
TEST(BmpHostile, Rle4DecodesEveryOperation) {
  const Bytes data = {
      0x05, 0x12,                          // bottom row: 1 2 1 2 1
      0x00, 0x00,                          // end of line
      0x00, 0x05, 0xAB, 0xCD, 0xE0, 0x00,  // absolute: A B C D E, padded
      0x00, 0x02, 0x00, 0x01,              // delta: down one row, x stays 5
      0x01, 0xF0,                          // F at x 5 of the top row
      0x00, 0x01,                          // end of bitmap
  };
  TBitmap bitmap;
  Load(MakeBmp(6, 3, 4, bmp::kBiRle4, 16, data), bitmap);
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf4bit);
  const int expected[3][6] = {{0, 0, 0, 0, 0, 15}, {10, 11, 12, 13, 14, 0}, {1, 2, 1, 2, 1, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(test::PackedIndex(bitmap, x, y), expected[y][x]) << x << ", " << y;
}

struct RleCase {
  const char* what;
  int bits;
  Bytes data;
  const char* message;  // nullptr: loads
};

// A 5 x 2 picture; its rows have room for 8 pixels up to their padding.
TEST(BmpHostile, RleRunsStayInsideTheImage) {
  const std::vector<RleCase> cases = {
      {"run into the row padding", 8, {0x08, 0x01, 0x00, 0x01}, nullptr},
      {"run past the padding", 8, {0x09, 0x01, 0x00, 0x01}, bmp::kRlePastRow},
      {"rle4 run past the padding", 4, {0x09, 0x11, 0x00, 0x01}, bmp::kRlePastRow},
      {"absolute run past the padding", 8, {0x00, 0x03, 1, 1, 1, 0, 0x06, 0x01, 0x00, 0x01}, bmp::kRlePastRow},
      {"run below the last row", 8, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01}, bmp::kRlePastImage},
      {"delta below the image", 8, {0x00, 0x02, 0x00, 0x03}, bmp::kRlePastImage},
      {"delta past the row", 8, {0x00, 0x02, 0x09, 0x00}, bmp::kRlePastImage},
      {"data ends with a row open", 8, {0x05, 0x01, 0x00, 0x00}, bmp::kTruncated},
      {"absolute run cut short", 8, {0x00, 0x04, 0x01, 0x02}, bmp::kTruncated},
      {"delta cut short", 8, {0x00, 0x02, 0x01}, bmp::kTruncated},
      {"rows closed, end marker missing", 8, {0x05, 0x01, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = MakeBmp(5, 2, c.bits, c.bits == 8 ? bmp::kBiRle8 : bmp::kBiRle4, 4, c.data);
    if (c.message) {
      ExpectRefused(file, c.message);
    } else {
      TBitmap bitmap;
      Load(file, bitmap);
      for (int x = 0; x < 5; ++x) EXPECT_EQ(test::PackedIndex(bitmap, x, 1), 1);
      EXPECT_EQ(bitmap.ScanLine(1)[5], 0);  // the padding stays clean
    }
  }
}

// Pixels that index past the file's colour table get black entries, so the
// palette covers every index the bitmap holds.
TEST(BmpHostile, IndicesBeyondThePaletteAreCovered) {
  struct Case {
    const char* what;
    int fileEntries;
    Bytes file;
    int expectedCount;
  };
  const std::vector<Case> cases = {
      {"8 bits, 2 entries, index 200", 2, MakeBmp(3, 1, 8, bmp::kBiRgb, 2, {0, 1, 200, 0}), 201},
      {"8 bits, no entries", 0, MakeBmp(3, 1, 8, bmp::kBiRgb, 0, {0, 9, 3, 0}), 10},
      {"1 bit, 1 entry", 1, MakeBmp(3, 1, 1, bmp::kBiRgb, 1, {0x20, 0, 0, 0}), 2},
      {"rle4, 3 entries, index 15", 3, MakeBmp(3, 1, 4, bmp::kBiRle4, 3, {0x03, 0x1F, 0x00, 0x01}), 16},
      {"8 bits, indices inside", 5, MakeBmp(3, 1, 8, bmp::kBiRgb, 5, {4, 0, 1, 0}), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bitmap;
    Load(c.file, bitmap);
    ASSERT_EQ(bitmap.Palette().Count(), c.expectedCount);
    for (int i = 0; i < c.expectedCount; ++i) {
      const auto grey = static_cast<std::uint8_t>(i < c.fileEntries ? i : 0);  // the file's ramp, then black
      EXPECT_EQ(bitmap.Palette()[i], (TPaletteEntry{grey, grey, grey, 0})) << "entry " << i;
    }
    for (int x = 0; x < 3; ++x) EXPECT_LT(test::PackedIndex(bitmap, x, 0), bitmap.Palette().Count());
    const auto copy = bitmap.CopyAs24Bit();
    EXPECT_EQ(copy->Width(), 3);
  }
}

// Seeded random byte changes to every fixture, mostly in the headers: each
// result either loads into a bitmap whose palette covers every index, or
// raises EInvalidGraphic; no other exception escapes.
TEST(BmpHostile, MutatedFixturesLoadOrRaiseInvalidGraphic) {
  std::mt19937 random(2026);
  for (const auto& entry : std::filesystem::directory_iterator(test::DataDir() / "bmp")) {
    if (entry.path().extension() != ".bmp") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes original = test::ReadWholeFile(entry.path());
    for (int round = 0; round < 300; ++round) {
      Bytes file = original;
      for (unsigned i = 0, changes = 1 + random() % 4; i < changes; ++i) {
        const std::size_t span = random() % 2 ? std::min<std::size_t>(file.size(), 70) : file.size();
        file[random() % span] = static_cast<std::uint8_t>(random());
      }
      TBitmap bitmap;
      try {
        Load(file, bitmap);
      } catch (const EInvalidGraphic&) {
        continue;
      }
      if (!IsIndexed(bitmap.PixelFormat())) continue;
      for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
          ASSERT_LT(test::PackedIndex(bitmap, x, y), bitmap.Palette().Count()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace talvo
