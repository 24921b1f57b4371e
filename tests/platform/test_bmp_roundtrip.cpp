// Writing then reading a bitmap gives back its format, palette and pixels in
// every pixel format, through files, streams and DIB blocks; ImageMagick
// decodes what the writer produces to the same colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/image/Bitmap.h"
#include "platform/image/ImageSize.h"
#include "platform/io/Stream.h"
#include "platform/io/Utf8Path.h"
#include "support/HostProgram.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// A picture to round-trip: pixel format, size and, only for indexed formats, the number of palette
// entries; RandomBitmap ignores paletteCount otherwise.
struct Shape {
  TPixelFormat format;
  int width;
  int height;
  int paletteCount;  // for indexed formats
};

// Widths of 13 and 33 give rows that end off a byte or 4-byte boundary, 3 x 2 with 5 entries and 5
// x 3 with 7 entries give palettes shorter than the format allows, and 1 x 1 is the smallest
// picture.
const Shape kShapes[] = {
    {TPixelFormat::pf1bit, 13, 7, 2},   {TPixelFormat::pf4bit, 13, 7, 16}, {TPixelFormat::pf4bit, 3, 2, 5},
    {TPixelFormat::pf8bit, 13, 7, 256}, {TPixelFormat::pf8bit, 5, 3, 7},   {TPixelFormat::pf15bit, 13, 7, 0},
    {TPixelFormat::pf16bit, 13, 7, 0},  {TPixelFormat::pf24bit, 13, 7, 0}, {TPixelFormat::pf32bit, 13, 7, 0},
    {TPixelFormat::pf24bit, 1, 1, 0},   {TPixelFormat::pf1bit, 33, 2, 2},
};

// Label for SCOPED_TRACE; the format shows as its enum's integer value.
std::string Describe(const Shape& s) {
  return "format " + std::to_string(static_cast<int>(s.format)) + " " + std::to_string(s.width) + "x" +
         std::to_string(s.height) + " palette " + std::to_string(s.paletteCount);
}

// A bitmap of the shape with random pixels; indices stay below the palette
// size, and the bits past the last pixel of a row stay 0 as the reader
// leaves them.
std::unique_ptr<TBitmap> RandomBitmap(const Shape& s, unsigned seed) {
  // Seeding std::mt19937 makes each shape's picture the same on every run, so a failure can be
  // repeated.
  std::mt19937 random(seed);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(s.format);
  if (IsIndexed(s.format)) {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < s.paletteCount; ++i)
      entries.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random()), 0});
    bitmap->SetPalette(TPalette(entries));
  }
  bitmap->SetSize(s.width, s.height);
  const int bits = bitmap->BitsPerPixel();
  for (int y = 0; y < s.height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    if (IsIndexed(s.format)) {
      for (int x = 0; x < s.width; ++x) {
        const unsigned index = random() % static_cast<unsigned>(s.paletteCount);
        // Indices are packed high bits first: at 4 bits, x 2 has bit 8 and lands in the high
        // nibble of byte 1 (shift 4), x 3 in its low nibble (shift 0); the OR assumes the row
        // starts at zero.
        const int bit = x * bits;
        row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
      }
    } else {
      // Fills only the packed pixel bytes, 39 of them for 13 pixels at 24 bits; any bytes after
      // them up to RowBytes keep what SetSize left, and ExpectSameBitmap still compares them.
      for (std::int64_t i = 0; i < PackedRowBytes(s.width, bits).value(); ++i)
        row[i] = static_cast<std::uint8_t>(random());
    }
  }
  return bitmap;
}

// The ASSERTs on format and size end this helper before the row compare, so memcmp never reads
// past a row of a smaller bitmap; rows are compared over RowBytes, padding included.
void ExpectSameBitmap(const TBitmap& got, const TBitmap& want) {
  ASSERT_EQ(got.PixelFormat(), want.PixelFormat());
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  EXPECT_EQ(got.Palette(), want.Palette());
  for (int y = 0; y < want.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(got.ScanLine(y), want.ScanLine(y), static_cast<std::size_t>(want.RowBytes())))
        << "row " << y;
}

TEST(BmpRoundTrip, FilesStreamsAndDibBlocksGiveBackTheBitmap) {
  test::ScratchDir scratch;
  // Each shape takes the next seed, starting at 1.
  unsigned seed = 1;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Describe(s));
    const auto original = RandomBitmap(s, seed++);

    const std::string path = (scratch / "picture.bmp").string();
    original->SaveToFile(path);
    TBitmap fromFile;
    fromFile.LoadFromFile(path);
    ExpectSameBitmap(fromFile, *original);

    TMemoryStream stream;
    WriteBmp(stream, *original);
    // WriteBmp into a stream and SaveToFile must produce the same number of bytes.
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
    stream.SetPosition(0);
    TBitmap fromStream;
    ReadBmp(stream, fromStream);
    // Reading consumes exactly what was written, leaving nothing after the picture.
    EXPECT_EQ(stream.Position(), stream.Size());
    ExpectSameBitmap(fromStream, *original);

    std::uint16_t format = 0;
    std::vector<std::uint8_t> block;
    TPalette palette;
    original->SaveToClipboardFormat(format, block, palette);
    EXPECT_EQ(format, CF_DIB);
    // The clipboard block is the file without its file header.
    EXPECT_EQ(block.size() + bmp::kFileHeaderSize, stream.Bytes().size());
    TBitmap fromBlock;
    fromBlock.LoadFromClipboardFormat(format, block, palette);
    ExpectSameBitmap(fromBlock, *original);
  }
}

// Loading replaces whatever the bitmap held before: format, size and palette.
TEST(BmpRoundTrip, LoadingReplacesThePreviousPicture) {
  const auto small8 = RandomBitmap({TPixelFormat::pf8bit, 5, 3, 7}, 7);
  const auto wide24 = RandomBitmap({TPixelFormat::pf24bit, 13, 7, 0}, 8);
  TMemoryStream stream;
  WriteBmp(stream, *wide24);
  stream.SetPosition(0);
  TBitmap target;
  // The target first holds an 8-bit picture with a 7-entry palette, which loading the 24-bit file
  // must drop entirely.
  target.Assign(*small8);
  ReadBmp(stream, target);
  ExpectSameBitmap(target, *wide24);
  EXPECT_TRUE(target.Palette().Empty());
}

TEST(BmpRoundTrip, EmptyBitmapsKeepTheirFormat) {
  TBitmap empty;
  empty.SetPixelFormat(TPixelFormat::pf16bit);
  TMemoryStream stream;
  // An empty bitmap still writes a file that records its pixel format.
  WriteBmp(stream, empty);
  stream.SetPosition(0);
  TBitmap loaded;
  ReadBmp(stream, loaded);
  EXPECT_TRUE(loaded.Empty());
  EXPECT_EQ(loaded.PixelFormat(), TPixelFormat::pf16bit);
}

// ImageMagick, an independent decoder, reads the writer's files to the
// colours the bitmap shows.
TEST(BmpRoundTrip, ImageMagickReadsTheWrittenFiles) {
  if (const std::string why = test::HostProgramsUnavailable(); !why.empty()) GTEST_SKIP() << why;
  // With "-depth 8" and an "rgb:" target, convert writes bare 8-bit red, green, blue triplets, row
  // by row from the top, with no header.
  const std::string convert = "/usr/bin/convert";
  if (!test::HostProgramInstalled(convert)) GTEST_SKIP() << "ImageMagick is not installed";
  test::ScratchDir scratch;
  unsigned seed = 100;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Describe(s));
    const auto bitmap = RandomBitmap(s, seed++);
    const auto bmpPath = scratch / "written.bmp";
    const auto rgbPath = scratch / "decoded.rgb";
    bitmap->SaveToFile(Utf8FromPath(bmpPath));
    const test::ProgramRun run =
        test::RunHostProgram(convert, {test::HostPath(bmpPath), "-depth", "8", "rgb:" + test::HostPath(rgbPath)});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const auto rgb = test::ReadWholeFile(rgbPath);
    // The raw output holds exactly width x height x 3 bytes, 273 for 13 x 7.
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const TColor c = bitmap->Pixel(x, y);
        // Offset of pixel (x, y) in the triplets; Pixel counts y from the top as well, so the rows
        // line up.
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * s.width + x) * 3];
        ASSERT_EQ(RGBColor(p[0], p[1], p[2]), c) << "pixel (" << x << ", " << y << ")";
      }
  }
}

}  // namespace
}  // namespace talvo
