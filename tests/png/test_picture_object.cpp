// The PNG picture object on the writing side: what SaveToStream and
// WriteData write, assignment, size and transparency operations, and the
// progress handler swap.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Exceptions.h"
#include "platform/image/Canvas.h"
#include "png/PngError.h"
#include "png/PngPicture.h"
#include "test_write_support.h"

namespace talvo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the picture into a fresh memory stream through SaveToStream and returns the bytes, so
// each check reads exactly what one save produced.
Bytes Save(TDUVOZA& picture) {
  TMemoryStream out;
  picture.SaveToStream(out);
  return out.TakeBytes();
}

// Compares the fields as one tuple from year down to second, so true means a is not later than b;
// two calls bracket the stamped time between clock readings taken just before and after the save.
bool SameTimeOrder(const TPngTimeRecord& a, const TPngTimeRecord& b) {
  const auto key = [](const TPngTimeRecord& t) {
    return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  };
  return key(a) <= key(b);
}

TEST(PictureSave, ADefaultPictureOfA24BitBitmapWritesTheDefaultLayout) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 160, 120, 42);
  TDUVOZA picture;
  // Stored blocks keep the filtered data at 120 rows of 1 + 160 * 3 = 481 bytes, 57720 bytes in
  // all, which cannot fit in one 32768-byte IDAT.
  picture.CompressionLevel = 0;  // stored data: several IDAT chunks
  picture.Assign(*bitmap);
  // Reading the clock on both sides of the save lets the check accept whatever second the encoder
  // stamped without a fixed expected time.
  const TPngTimeRecord before = CurrentUtcTimeRecord();
  const Bytes file = Save(picture);
  const TPngTimeRecord after = CurrentUtcTimeRecord();

  const auto chunks = ParseChunks(file);
  std::vector<std::string> types = ChunkTypes(chunks);
  const auto idats = std::count(types.begin(), types.end(), "IDAT");
  EXPECT_GE(idats, 2);
  // The chunk order is fixed, but the IDAT count comes from the file itself, so only the layout is
  // checked and not the exact split.
  std::vector<std::string> expected = {"IHDR", "tIME", "tEXt", "tpNG", "gAMA"};
  expected.insert(expected.end(), static_cast<std::size_t>(idats), "IDAT");
  expected.push_back("IEND");
  EXPECT_EQ(types, expected);
  // Width 160 and height 120 as big-endian 32-bit values, then depth 8, colour type 2 (RGB) and
  // zero compression, filter and interlace bytes.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 160, 0, 0, 0, 120, 8, 2, 0, 0, 0}));
  const Bytes& t = chunks[1].data;
  // The year is two big-endian bytes, followed by one byte each for month, day, hour, minute and
  // second.
  const TPngTimeRecord written{static_cast<std::uint16_t>(t[0] << 8 | t[1]), t[2], t[3], t[4], t[5], t[6]};
  EXPECT_TRUE(SameTimeOrder(before, written) && SameTimeOrder(written, after));
  // std::end of a string literal points past its terminating NUL, so the minus one drops only that
  // byte and keeps the inner NUL between keyword and text.
  EXPECT_EQ(chunks[2].data, Bytes(std::begin("Software\0DUVOZA ver 3.4"), std::end("Software\0DUVOZA ver 3.4") - 1));
  EXPECT_EQ(chunks[3].data, (Bytes{'R', 'U', 'R', '3', 0, 0, 0, 0}));
  // The gAMA value is the gamma times 100000, so 45455 stands for 0.45455, the value the decoder
  // test reads back the same way.
  EXPECT_EQ(png::LoadBE32(chunks[4].data.data()), 45455u);
  // The loop stops before index size - 2, the last IDAT, which may be shorter, and never reaches
  // IEND at size - 1.
  for (std::size_t i = 5; i + 2 < chunks.size(); ++i) EXPECT_EQ(chunks[i].data.size(), 32768u);
  // With the default options every row carries filter type 0, so the stored bytes are the raw
  // pixels.
  for (const auto type : FilterTypes(chunks)) EXPECT_EQ(type, 0);
  EXPECT_EQ(PngcheckComplaint(file), "");
  const DecodedPng decoded = DecodeWithLibpng(file);
  ASSERT_EQ(decoded.error, "");
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < 160; x += 3) {
      // The libpng output has four bytes per pixel, so pixel (3, 7) starts at (7 * 160 + 3) * 4 =
      // 4492; only every 7th row and 3rd column are sampled.
      const std::size_t at = (static_cast<std::size_t>(y) * 160 + x) * 4;
      EXPECT_EQ(RGBColor(decoded.rgba[at], decoded.rgba[at + 1], decoded.rgba[at + 2]), bitmap->Pixel(x, y));
    }
}

TEST(PictureSave, IndexedBitmapsStayIndexed) {
  // Each tuple is pixel format, expected IHDR bit depth and palette entry count; PLTE holds three
  // bytes per entry, so 768 and 6 bytes.
  for (const auto& [format, depth, entries] :
       {std::tuple{TPixelFormat::pf8bit, 8, 256}, std::tuple{TPixelFormat::pf1bit, 1, 2}}) {
    auto bitmap = RandomBitmap(format, 17, 5, 3);
    bitmap->SetPalette(DefaultPalette(depth));
    TDUVOZA picture;
    picture.Assign(*bitmap);
    const auto chunks = ParseChunks(Save(picture));
    // IHDR byte 8 is the bit depth and byte 9 the colour type.
    EXPECT_EQ(chunks[0].data[8], depth);
    EXPECT_EQ(chunks[0].data[9], png::kColorTypePalette);
    const PngChunk* palette = FindChunk(chunks, "PLTE");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->data.size(), static_cast<std::size_t>(entries) * 3);
  }
}

TEST(PictureSave, HasAlphaWritesTheMaskAsAlpha) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 9, 4, 1);
  TDUVOZA picture;
  picture.Assign(*bitmap);
  // The mask is set while HasAlpha is still false, so the first save shows it alone does not
  // switch on the alpha channel.
  picture.AlphaBitmap().Assign(*RandomMask(9, 4, 2));
  const auto opaque = DecodeWithLibpng(Save(picture));
  EXPECT_EQ(opaque.colorType, png::kColorTypeRGB);  // the mask is not used without HasAlpha
  picture.HasAlpha = true;
  const auto decoded = DecodeWithLibpng(Save(picture));
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.colorType, png::kColorTypeRGBAlpha);
  // Each written alpha sample is 255 minus the mask byte, so a mask byte of 0 gives a fully opaque
  // pixel.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(decoded.rgba[(static_cast<std::size_t>(y) * 9 + x) * 4 + 3],
                255 - picture.AlphaBitmap().ScanLine(y)[x]);
}

TEST(PictureSave, OptionsReachTheEncoder) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 30, 30, 1);
  TDUVOZA picture;
  picture.Assign(*bitmap);
  // With the stamp off, the given ModifiedTime is written instead of the current time.
  picture.StampCurrentTime = false;
  picture.ModifiedTime = {2001, 2, 3, 4, 5, 6};
  picture.IDATSize = 256;
  picture.FilterMode = 3;
  picture.Interlace = 1;
  picture.Comment = "c";
  picture.Gamma = 1.0;
  picture.PhysUnit = 2;
  picture.PhysX = picture.PhysY = 96;
  picture.Chromaticity = {1, 2, 3, 4, 5, 6, 7, 8};
  picture.GifControl = {9, 0, 0, 0};
  const auto chunks = ParseChunks(Save(picture));
  EXPECT_EQ(ChunkTypes(chunks)[0], "IHDR");
  // IHDR byte 12 is the interlace method; 1 is Adam7.
  EXPECT_EQ(chunks[0].data[12], 1);
  // 2001 is 0x07D1, split into two big-endian bytes.
  EXPECT_EQ(ChunkOf(chunks, "tIME").data, (Bytes{0x07, 0xD1, 2, 3, 4, 5, 6}));
  // Gamma 1.0 times 100000 is 100000, which is 0x0186A0.
  EXPECT_EQ(ChunkOf(chunks, "gAMA").data, (Bytes{0, 1, 0x86, 0xA0}));
  // Each axis is written as 0x0EC3 = 3779 with unit byte 1, so PhysUnit 2 with 96 is not copied to
  // the chunk unchanged.
  EXPECT_EQ(ChunkOf(chunks, "pHYs").data, (Bytes{0, 0, 0x0E, 0xC3, 0, 0, 0x0E, 0xC3, 1}));
  EXPECT_EQ(ChunkOf(chunks, "gIFg").data, (Bytes{9, 0, 0, 0}));
  EXPECT_NE(FindChunk(chunks, "cHRM"), nullptr);
  EXPECT_NE(FindChunk(chunks, "tEXt"), nullptr);
  for (const auto& c : chunks) {
    // The last IDAT sits at index size - 2, just before IEND, and holds the remainder; every other
    // IDAT must be exactly 256 bytes.
    if (c.type == "IDAT" && &c != &chunks[chunks.size() - 2]) {
      EXPECT_EQ(c.data.size(), 256u);
    }
  }
  // FilterMode 3 shows up as filter type 2 on every row.
  for (const auto type : FilterTypes(chunks)) EXPECT_EQ(type, 2);
}

TEST(PictureSave, ABadIDATSizeWritesNothing) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 3, 3, 1);
  TDUVOZA picture;
  picture.Assign(*bitmap);
  // 255 and 100001 lie one step outside the accepted range 256 to 100000.
  for (const int size : {255, 100001}) {
    picture.IDATSize = size;
    TMemoryStream out;
    try {
      picture.SaveToStream(out);
      ADD_FAILURE() << size;
    } catch (const EDUVOZA& e) {
      EXPECT_STREQ(e.what(), "Write PNG Param: Err IDAT Size(min:256  max:100000)");
    }
    // The range check fails before any byte is written, so a rejected size leaves the stream
    // empty.
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(PictureSave, ProgressGoesThroughTheImageBitmapAndItsOwnHandlerComesBack) {
  TDUVOZA picture;
  picture.Assign(*RandomBitmap(TPixelFormat::pf24bit, 8, 8, 1));
  int ownCalls = 0;
  // The bitmap's own handler must stay silent while the picture saves and must be back in place
  // afterwards.
  picture.Bitmap().OnProgress = [&](TGraphic&, TProgressStage, std::uint8_t, bool, const TRect&, const std::string&) {
    ++ownCalls;
  };
  std::vector<int> percents;
  const TGraphic* sender = nullptr;
  picture.OnProgress = [&](TGraphic& s, TProgressStage, std::uint8_t percent, bool, const TRect&, const std::string&) {
    sender = &s;
    percents.push_back(percent);
  };
  Save(picture);
  // During the save the picture's handler is installed on its image bitmap, so the reported sender
  // is the bitmap and not the picture.
  EXPECT_EQ(sender, &picture.Bitmap());
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(ownCalls, 0);

  // Also after a failed write the bitmap gets its own handler back.
  class RefusingStream : public TMemoryStream {
   public:
    // Reporting zero bytes written makes the save fail partway, after the handler swap has already
    // been done.
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
  } refusing;
  EXPECT_THROW(picture.SaveToStream(refusing), EWriteError);
  // With the picture's handler cleared, a further save can reach only the bitmap's own handler; a
  // call to it proves the swap was undone even after the failed write.
  picture.OnProgress = nullptr;
  Save(picture);
  EXPECT_GT(ownCalls, 0);
}

TEST(PictureWriteData, EmptyWritesNothingAndOtherwiseUsesTheEncodersDefaults) {
  TDUVOZA picture;
  TMemoryStream empty;
  // An empty picture writes no bytes at all, not even a signature.
  picture.WriteData(empty);
  EXPECT_EQ(empty.Size(), 0);

  picture.Assign(*RandomBitmap(TPixelFormat::pf24bit, 40, 40, 1));
  picture.FilterMode = 5;
  picture.Interlace = 1;
  picture.IDATSize = 256;
  picture.Comment = "kept";
  picture.StampCurrentTime = false;
  TMemoryStream out;
  picture.WriteData(out);
  const auto chunks = ParseChunks(out.Bytes());
  // WriteData ignores the picture's interlace, filter and IDAT size settings, leaving interlace 0,
  // filter type 0 and an IDAT longer than 256 bytes, yet the comment still goes out as tEXt.
  EXPECT_EQ(chunks[0].data[12], 0);
  for (const auto type : FilterTypes(chunks)) EXPECT_EQ(type, 0);
  EXPECT_GT(ChunkOf(chunks, "IDAT").data.size(), 256u);
  EXPECT_NE(FindChunk(chunks, "tEXt"), nullptr);
  EXPECT_EQ(PngcheckComplaint(out.Bytes()), "");
}

TEST(PictureAssign, FromAnotherPictureCopiesBitmapsAndOptions) {
  TDUVOZA source;
  source.Assign(*RandomBitmap(TPixelFormat::pf16bit, 5, 6, 1));
  source.AlphaBitmap().Assign(*RandomMask(5, 6, 2));
  source.CompressionLevel = 3;
  source.FilterMode = 4;
  source.IDATSize = 1000;
  source.Interlace = 1;
  source.Grayscale = true;
  source.Comment = "from source";
  source.BackgroundColor = 7;
  source.TransparentColor = 8;
  source.Gamma = 2.5;
  source.SignificantBits = 0x050505;
  source.PhysUnit = 1;
  source.PhysX = 11;
  source.PhysY = 12;
  source.StampCurrentTime = false;
  source.ModifiedTime = {1999, 12, 31, 23, 59, 59};
  source.Chromaticity = {1, 2, 3, 4, 5, 6, 7, 8};

  TDUVOZA copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Bitmap().PixelFormat(), TPixelFormat::pf16bit);
  EXPECT_EQ(copy.Width(), 5);
  EXPECT_EQ(copy.AlphaBitmap().Width(), 5);
  for (int y = 0; y < 6; ++y) {
    // Five 16-bit pixels make 10 bytes per bitmap row; the 8-bit mask has 5 bytes per row.
    EXPECT_EQ(std::memcmp(copy.Bitmap().ScanLine(y), source.Bitmap().ScanLine(y), 10), 0);
    EXPECT_EQ(std::memcmp(copy.AlphaBitmap().ScanLine(y), source.AlphaBitmap().ScanLine(y), 5), 0);
  }
  EXPECT_EQ(copy.CompressionLevel, 3);
  EXPECT_EQ(copy.FilterMode, 4);
  EXPECT_EQ(copy.IDATSize, 1000);
  EXPECT_EQ(copy.Interlace, 1);
  EXPECT_TRUE(copy.Grayscale);
  EXPECT_EQ(copy.Comment, "from source");
  EXPECT_EQ(copy.BackgroundColor, 7);
  EXPECT_EQ(copy.TransparentColor, 8);
  EXPECT_EQ(copy.Gamma, 2.5);
  EXPECT_EQ(copy.SignificantBits, 0x050505u);
  EXPECT_EQ(copy.PhysUnit, 1);
  EXPECT_EQ(copy.PhysX, 11);
  EXPECT_EQ(copy.PhysY, 12);
  EXPECT_FALSE(copy.StampCurrentTime);
  EXPECT_EQ(copy.ModifiedTime, source.ModifiedTime);
  EXPECT_EQ(copy.Chromaticity, source.Chromaticity);
  // The copies are independent of the source.
  source.Bitmap().ScanLine(0)[0] ^= 0xFF;
  EXPECT_NE(copy.Bitmap().ScanLine(0)[0], source.Bitmap().ScanLine(0)[0]);
}

TEST(PictureAssign, AssignToABitmapCopiesTheImageAndUnassignableSourcesFail) {
  TDUVOZA picture;
  picture.Assign(*RandomBitmap(TPixelFormat::pf4bit, 7, 3, 5));
  TBitmap target;
  target.Assign(picture);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(target.Width(), 7);
  // Seven 4-bit pixels take 3.5 bytes, so a row spans 4 bytes.
  EXPECT_EQ(std::memcmp(target.ScanLine(2), picture.Bitmap().ScanLine(2), 4), 0);

  // A graphic class that neither side can convert, so assignment fails with EConvertError in both
  // directions.
  class Opaque : public TGraphic {
   public:
    std::string ClassName() const override { return "TOpaque"; }
    void Draw(TCanvas&, const TRect&) const override {}
    bool Empty() const override { return true; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
  } opaque;
  EXPECT_THROW(picture.Assign(opaque), EConvertError);
  EXPECT_THROW(opaque.Assign(picture), EConvertError);
}

TEST(PictureSize, ResizesImageAndMaskWhereNotEmptyAndAlwaysSignalsAChange) {
  TDUVOZA picture;
  int changes = 0;
  picture.OnChange = [&](TGraphic&) { ++changes; };
  // On an empty picture the size change leaves the bitmap at width 0 but still fires OnChange
  // exactly once.
  picture.SetWidth(10);
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(picture.Bitmap().Width(), 0);
  EXPECT_EQ(changes, 1);

  picture.Assign(*RandomBitmap(TPixelFormat::pf24bit, 4, 5, 1));
  picture.AlphaBitmap().Assign(*RandomMask(4, 5, 2));
  changes = 0;
  // Each size setter signals one change, and the non-empty mask is resized with the image.
  picture.SetWidth(8);
  picture.SetHeight(2);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(picture.Width(), 8);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(picture.AlphaBitmap().Width(), 8);
  EXPECT_EQ(picture.AlphaBitmap().Height(), 2);
}

TEST(PictureTransparency, FollowsTheAssignedBitmapAndWritesThroughToTheImage) {
  TBitmap transparent;
  transparent.SetSize(2, 2);
  transparent.SetTransparent(true);
  TDUVOZA picture;
  int changes = 0;
  picture.OnChange = [&](TGraphic&) { ++changes; };
  picture.Assign(transparent);
  EXPECT_TRUE(picture.Transparent());
  EXPECT_TRUE(picture.Bitmap().Transparent());
  // Assign may signal more than once, so only at least one change is required.
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(picture.PaletteModified);

  changes = 0;
  TBitmap opaque;
  opaque.SetSize(2, 2);
  // Assigning an opaque bitmap clears the picture's transparency with exactly one change.
  picture.Assign(opaque);
  EXPECT_FALSE(picture.Transparent());
  EXPECT_EQ(changes, 1);

  // Setting transparency on the picture writes it through to the image bitmap.
  picture.SetTransparent(true);
  EXPECT_TRUE(picture.Bitmap().Transparent());
}

TEST(PictureDrawing, DrawsAndCopiesThroughTheClipboardLikeItsImage) {
  TDUVOZA picture;
  picture.Assign(*RandomBitmap(TPixelFormat::pf24bit, 6, 5, 12));
  TBitmap canvasTarget;
  canvasTarget.SetSize(6, 5);
  // StretchDraw at the picture's own size must reproduce every pixel of the image bitmap.
  canvasTarget.Canvas().StretchDraw(TRect{0, 0, 6, 5}, picture);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(canvasTarget.Pixel(x, y), picture.Bitmap().Pixel(x, y)) << x << "," << y;

  std::uint16_t format = 0;
  std::vector<std::uint8_t> data;
  TPalette palette;
  // The clipboard round trip uses CF_DIB, and the pasted picture must hold the same pixels.
  picture.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_DIB);
  TDUVOZA pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  ASSERT_EQ(pasted.Width(), 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pasted.Bitmap().Pixel(x, y), picture.Bitmap().Pixel(x, y));
}

TEST(PictureFile, SaveToFileReplacesAnExistingFile) {
  ScratchDir dir;
  const auto path = dir / "shot.png";
  // Ten filler bytes stand in the path first; the save must replace them with a complete PNG.
  WriteWholeFile(path, Bytes(10, 'x'));
  TDUVOZA picture;
  picture.Assign(*RandomBitmap(TPixelFormat::pf32bit, 6, 6, 9));
  picture.SaveToFile(path.string());
  const DecodedPng decoded = DecodeWithLibpng(ReadWholeFile(path));
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.width, 6);
}

}  // namespace
}  // namespace talvo::test
