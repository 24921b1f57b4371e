// BMP files written by ImageMagick in every header version, depth and
// compression the reader supports, compared pixel for pixel with
// ImageMagick's own decoding of the same files (NAME.rgba beside NAME.bmp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/image/Bitmap.h"
#include "platform/io/Stream.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

struct Fixture {
  const char* name;
  TPixelFormat format;
  int paletteCount;     // entries expected in the palette (0: none)
  int significantBits;  // channel bits both decoders must agree on
  bool hasAlpha;        // the fourth byte of a 32-bit pixel carries alpha
};

const Fixture kFixtures[] = {
    {"info-1bit", TPixelFormat::pf1bit, 2, 8, false},
    {"info-4bit", TPixelFormat::pf4bit, 16, 8, false},
    {"info-8bit", TPixelFormat::pf8bit, 256, 8, false},
    {"info-rle8", TPixelFormat::pf8bit, 256, 8, false},
    {"info-24bit", TPixelFormat::pf24bit, 0, 8, false},
    {"info-32bit", TPixelFormat::pf32bit, 0, 8, true},
    {"core-1bit", TPixelFormat::pf1bit, 2, 8, false},
    {"core-4bit", TPixelFormat::pf4bit, 16, 8, false},
    {"core-8bit", TPixelFormat::pf8bit, 256, 8, false},
    {"core-24bit", TPixelFormat::pf24bit, 0, 8, false},
    {"v4-24bit", TPixelFormat::pf24bit, 0, 8, false},
    {"v4-rgb565", TPixelFormat::pf16bit, 0, 8, false},
    {"v5-8bit", TPixelFormat::pf8bit, 256, 8, false},
    {"v5-rle8", TPixelFormat::pf8bit, 256, 8, false},
    {"v5-24bit", TPixelFormat::pf24bit, 0, 8, false},
    {"v5-rgb555", TPixelFormat::pf15bit, 0, 8, false},
    {"v5-rgb565", TPixelFormat::pf16bit, 0, 8, false},
    {"v5-argb1555", TPixelFormat::pf15bit, 0, 8, false},
    // ImageMagick widens 4-bit channels by shifting (15 -> 240) where the
    // reader replicates bits (15 -> 255); the top 4 bits must agree.
    {"v5-argb4444", TPixelFormat::pf32bit, 0, 4, true},
    {"v5-bgra32", TPixelFormat::pf32bit, 0, 8, true},
    {"topdown-24bit", TPixelFormat::pf24bit, 0, 8, false},
    {"topdown-8bit", TPixelFormat::pf8bit, 256, 8, false},
};

std::filesystem::path FixturePath(const std::string& name, const char* extension) {
  return test::DataDir() / "bmp" / (name + extension);
}

// Each colour channel, and alpha where the bitmap keeps it, against the
// RGBA bytes ImageMagick decoded.
void ExpectPixelsMatch(const TBitmap& bitmap, const std::vector<std::uint8_t>& rgba, const Fixture& f) {
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 4);
  const int drop = 8 - f.significantBits;
  int mismatches = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t* want = &rgba[(static_cast<std::size_t>(y) * bitmap.Width() + x) * 4];
      const TColor got = bitmap.Pixel(x, y);
      std::vector<std::pair<int, int>> channels = {
          {RedOf(got), want[0]}, {GreenOf(got), want[1]}, {BlueOf(got), want[2]}};
      if (f.hasAlpha) channels.emplace_back(bitmap.ScanLine(y)[4 * x + 3], want[3]);
      for (const auto& [ours, theirs] : channels) {
        if ((ours >> drop) != (theirs >> drop) && mismatches++ < 5)
          ADD_FAILURE() << f.name << " pixel (" << x << ", " << y << "): " << ours << " vs " << theirs;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << f.name;
}

TEST(BmpFixtures, LoadWithTheFilesFormatPaletteAndPixels) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    TBitmap bitmap;
    bitmap.LoadFromFile(FixturePath(f.name, ".bmp").string());
    EXPECT_EQ(bitmap.Width(), 13);
    EXPECT_EQ(bitmap.Height(), 7);
    EXPECT_EQ(bitmap.PixelFormat(), f.format);
    EXPECT_EQ(bitmap.Palette().Count(), f.paletteCount);
    ExpectPixelsMatch(bitmap, test::ReadWholeFile(FixturePath(f.name, ".rgba")), f);
  }
}

// The same files without their 14-byte file header are DIB blocks, which
// must load to the same bitmap (format, palette and every row byte).
TEST(BmpFixtures, DibBlocksLoadLikeTheirFiles) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const auto file = test::ReadWholeFile(FixturePath(f.name, ".bmp"));
    TBitmap fromFile;
    fromFile.LoadFromFile(FixturePath(f.name, ".bmp").string());
    TBitmap fromBlock;
    fromBlock.LoadFromClipboardFormat(CF_DIB, {file.begin() + bmp::kFileHeaderSize, file.end()}, TPalette());
    ASSERT_EQ(fromBlock.PixelFormat(), fromFile.PixelFormat());
    ASSERT_EQ(fromBlock.Width(), fromFile.Width());
    ASSERT_EQ(fromBlock.Height(), fromFile.Height());
    EXPECT_EQ(fromBlock.Palette(), fromFile.Palette());
    for (int y = 0; y < fromFile.Height(); ++y)
      EXPECT_EQ(0,
                std::memcmp(fromBlock.ScanLine(y), fromFile.ScanLine(y), static_cast<std::size_t>(fromFile.RowBytes())))
          << "row " << y;
  }
}

// The offset in the file header counts from the start of the BMP, wherever it
// sits in the stream; reading stops after the pixel data.
TEST(BmpFixtures, ReadsFromTheMiddleOfAStream) {
  for (const char* name : {"info-24bit", "v5-rle8", "core-4bit"}) {
    SCOPED_TRACE(name);
    const auto file = test::ReadWholeFile(FixturePath(name, ".bmp"));
    TMemoryStream stream;
    const std::uint8_t junk[7] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    stream.WriteBuffer(junk, sizeof junk);
    stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    stream.WriteBuffer("tail", 4);
    stream.SetPosition(7);
    TBitmap bitmap;
    ReadBmp(stream, bitmap);
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(7 + file.size()));
    TBitmap alone;
    alone.LoadFromFile(FixturePath(name, ".bmp").string());
    EXPECT_TRUE(bitmap.Equals(alone));
  }
}

}  // namespace
}  // namespace talvo
