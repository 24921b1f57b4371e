// The decoder's image data stage: row conversion and placement, the feed
// across IDAT chunks, Adam7, failures inside the image data, round trips
// through the encoder, progress, and loading through the picture container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "platform/image/Picture.h"
#include "png/PngMessages.h"
#include "png/read/PngReadStream.h"
#include "png/read/RowConvert.h"
#include "support/TestSupport.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::DecodeMessage;
using test::PngBuilder;
using test::RawRows;

// ---- converters and placers ----

TEST(RowConverters, ProduceTheBitmapLayouts) {
  // Each case names a converter, the pixel count it is given, a raw PNG row, and the bytes
  // expected in the converted row and in the alpha row. For 565 output, 8,4,8 becomes red 1, green
  // 1, blue 1, the word 0x0821, stored low byte first as 0x21, 0x08.
  struct Case {
    const char* what;
    TRowConverter convert;
    int pixels;
    Bytes in;
    Bytes out;    // converted row
    // The alpha row is inverted: a PNG alpha of 255 becomes 0, and 0x80 becomes 0x7F. For 16-bit
    // samples only the high byte counts, so 0x10 gives 0xEF.
    Bytes alpha;  // alpha row (255 - alpha), empty when none
  };
  // In the partial 2-bit case five pixels produce four output bytes, because the second input byte
  // 0xC0 is widened whole into 0x30, 0x00.
  const Case cases[] = {
      {"2-bit widens to 4-bit", ConvertBits2To4, 4, {0x1B}, {0x01, 0x23}, {}},
      {"2-bit, partial byte", ConvertBits2To4, 5, {0xE4, 0xC0}, {0x32, 0x10, 0x30, 0x00}, {}},
      {"16-bit grey keeps the high byte", ConvertGrey16, 2, {0x12, 0xAB, 0xFF, 0x01}, {0x12, 0xFF}, {}},
      {"grey alpha 8", ConvertGreyAlpha8, 2, {7, 255, 8, 0}, {7, 8}, {0, 255}},
      {"grey alpha 16", ConvertGreyAlpha16, 1, {0x40, 1, 0x10, 2}, {0x40}, {0xEF}},
      {"RGB 8 to BGR", ConvertRGB8, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, {}},
      {"RGB 16 to BGR", ConvertRGB16, 1, {1, 9, 2, 9, 3, 9}, {3, 2, 1}, {}},
      {"RGBA 8", ConvertRGBA8, 2, {10, 20, 30, 255, 1, 2, 3, 0}, {30, 20, 10, 3, 2, 1}, {0, 255}},
      {"RGBA 16", ConvertRGBA16, 1, {1, 0, 2, 0, 3, 0, 0x80, 0xFF}, {3, 2, 1}, {0x7F}},
      {"RGB 8 to 565", ConvertRGB8To565, 2, {255, 255, 255, 8, 4, 8}, {0xFF, 0xFF, 0x21, 0x08}, {}},
      {"RGBA 8 to 565", ConvertRGBA8To565, 1, {8, 4, 8, 200}, {0x21, 0x08}, {55}},
      {"RGB 16 to 565 uses high bytes", ConvertRGB16To565, 1, {8, 0xFF, 4, 0xFF, 8, 0xFF}, {0x21, 0x08}, {}},
      {"RGBA 16 to 565 uses high bytes", ConvertRGBA16To565, 1, {8, 1, 4, 1, 8, 1, 0, 1}, {0x21, 0x08}, {255}},
  };
  // Both output rows carry 0xEE canaries behind the bytes the case expects;
  // a converter that writes past its row or into an alpha row it does not
  // have overwrites them.
  constexpr std::uint8_t kCanary = 0xEE;
  // Four canary bytes follow each expected row. When a case expects no alpha, the whole alpha
  // buffer is canaries, so any write to it shows.
  constexpr std::size_t kCanaryBytes = 4;
  for (const auto& c : cases) {
    Bytes out(c.out.size() + kCanaryBytes, kCanary), alpha(c.alpha.size() + kCanaryBytes, kCanary);
    // Every converter here is expected to return the output row it filled, not its input.
    const std::uint8_t* converted = c.convert(c.in.data(), c.pixels, out.data(), alpha.data());
    EXPECT_EQ(converted, out.data()) << c.what;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.out.size())), c.out) << c.what;
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(c.out.size()), out.end()), Bytes(kCanaryBytes, kCanary))
        << c.what << ": wrote past the row";
    EXPECT_EQ(Bytes(alpha.begin(), alpha.begin() + static_cast<std::ptrdiff_t>(c.alpha.size())), c.alpha) << c.what;
    EXPECT_EQ(Bytes(alpha.begin() + static_cast<std::ptrdiff_t>(c.alpha.size()), alpha.end()),
              Bytes(kCanaryBytes, kCanary))
        << c.what << ": wrote past the alpha row";
  }
  // ConvertNone gets null output rows and must hand back the packed input as it is, for 8 one-bit
  // pixels here.
  const Bytes packed{0xA5};
  EXPECT_EQ(ConvertNone(packed.data(), 8, nullptr, nullptr), packed.data());
}

// Each case starts from a before line, places one pass row into it with the given placement, and
// expects exactly the after line. Bits or bytes outside the placed pixels must keep their before
// values.
TEST(RowPlacers, PutPassPixelsAndKeepTheOthers) {
  struct Case {
    const char* what;
    TRowPlacer place;
    TRowPlacement placement;
    Bytes row;
    Bytes before;
    Bytes after;
  };
  // In the 4-bit case the nibbles A, B and C land in the low halves of the three bytes. The high
  // nibble 7 of the last byte survives, giving 0x7C.
  const Case cases[] = {
      // Pixels 1 and 0 at x = 1 and 3 of 0b10101010 ... kept elsewhere.
      {"1-bit", PlacePass1, {2, 1, 2, 0}, {0x80}, {0x00, 0xFF}, {0x40, 0xFF}},
      {"1-bit clears", PlacePass1, {2, 0, 8, 0}, {0x00}, {0xFF, 0xFF}, {0x7F, 0x7F}},
      {"4-bit", PlacePass4, {3, 1, 2, 0}, {0xAB, 0xC0}, {0x00, 0x00, 0x77}, {0x0A, 0x0B, 0x7C}},
      {"8-bit", PlacePass8, {2, 4, 8, 0}, {5, 6}, Bytes(13, 1), {1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 6}},
      {"16-bit", PlacePass16, {2, 2, 4, 0}, {1, 2, 3, 4}, Bytes(8, 9), {9, 9, 1, 2, 9, 9, 3, 4}},
      {"24-bit", PlacePass24, {1, 3, 6, 0}, {1, 2, 3}, Bytes(7, 9), {9, 9, 9, 1, 2, 3, 9}},
      {"whole row", PlaceRow, {0, 0, 1, 3}, {1, 2, 3}, Bytes(4, 9), {1, 2, 3, 9}},
  };
  for (const auto& c : cases) {
    // The line is copied first so the placer writes over known background bytes and leaves
    // c.before intact for later cases.
    Bytes line = c.before;
    c.place(line.data(), c.row.data(), c.placement);
    EXPECT_EQ(line, c.after) << c.what;
  }
}

// ---- the image data across chunks ----

// A 9 x 7 RGB image whose rows use every filter type.
Bytes FilteredRows() {
  // Each row starts with filter type y % 5, so rows 0 to 4 use types 0 to 4 and rows 5 and 6 use 0
  // and 1. The 27 bytes that follow are 9 RGB pixels.
  Bytes raw;
  for (int y = 0; y < 7; ++y) {
    raw.push_back(static_cast<std::uint8_t>(y % 5));
    for (int i = 0; i < 27; ++i) raw.push_back(static_cast<std::uint8_t>(y * 31 + i * 7));
  }
  return raw;
}

// The whole stream in one IDAT is the reference that every split version must match byte for byte.
TEST(DecoderImageData, SplitsAtEveryByteDecodeAsOneChunk) {
  const Bytes raw = FilteredRows();
  TDUVOZA whole;
  test::Decode(PngBuilder().Header(9, 7, 8, 2).ImageData(raw).End().bytes, whole);
  const std::size_t zlibSize = test::Deflate(raw).size();
  // The loop bound is inclusive, so one pass also puts the cut at the very end of the stream,
  // which leaves an empty last chunk.
  for (std::size_t cut = 0; cut <= zlibSize; ++cut) {
    // Two cuts: one moving through the stream, one fixed inside the zlib header.
    std::vector<std::size_t> cuts{1};
    // When cut is 0 or 1 only the fixed cut at 1 is used, so no list ever holds a duplicate or a
    // zero cut.
    if (cut > 1) cuts.push_back(cut);
    TDUVOZA split;
    test::Decode(PngBuilder().Header(9, 7, 8, 2).ImageData(raw, cuts).End().bytes, split);
    for (int y = 0; y < 7; ++y)
      ASSERT_EQ(0, std::memcmp(split.Bitmap().ScanLine(y), whole.Bitmap().ScanLine(y), 27)) << "cut " << cut;
  }
}

TEST(DecoderImageData, ChunkBoundaryFaultsEndWithTheReadError) {
  const Bytes raw = RawRows({{1, 2}, {3, 4}, {5, 6}});
  const Bytes z = test::Deflate(raw);
  // The cut after 5 bytes falls inside the compressed data, so head alone can never produce all
  // three rows.
  const Bytes head(z.begin(), z.begin() + 5), tail(z.begin() + 5, z.end());
  // Builds a 2 x 3 eight-bit grey file, lets each case write the chunks between the header and
  // IEND, and returns the bytes.
  const auto image = [](const std::function<void(PngBuilder&)>& data) {
    PngBuilder b;
    b.Header(2, 3, 8, 0);
    data(b);
    return b.End().bytes;
  };
  // An empty string from DecodeMessage means the decode succeeded.
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) { b.Chunk("IDAT", {}).Chunk("IDAT", z); })), "")
      << "an empty first chunk is passed over";
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) {
              b.Chunk("IDAT", head).Chunk("tEXt", Bytes{'a', 0}).Chunk("IDAT", tail);
            })),
            messages::kPngReadImageError)
      << "another chunk while rows are missing";
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) { b.Chunk("IDAT", head); })), messages::kPngReadImageError)
      << "the file ends inside the image data";
  // zlib reports the end of its stream one row early.
  EXPECT_EQ(DecodeMessage(image([](PngBuilder& b) {
              b.ImageData(RawRows({{1, 2}, {3, 4}}));
            })),
            messages::kPngReadImageError);
  // Changing the first byte breaks the zlib header, so inflating fails before any row is made.
  Bytes damaged = z;
  damaged[0] = 0x77;  // not a zlib header
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) { b.Chunk("IDAT", damaged); })), messages::kPngReadImageError);
  // The rows are filter 0 with 1, 2, then filter 5 with 3, 4, then filter 0 with 5, 6. Only filter
  // types 0 to 4 exist, so the second row ends the read.
  EXPECT_EQ(DecodeMessage(image([](PngBuilder& b) {
              b.ImageData(Bytes{0, 1, 2, 5, 3, 4, 0, 5, 6});
            })),
            messages::kPngReadImageError)
      << "filter type 5";
}

TEST(DecoderImageData, EmptyChunksBetweenImageDataChunksContributeNothing) {
  // 40 x 8 RGB of scattered bytes: the zlib stream is well over 300 bytes.
  std::vector<Bytes> rows;
  for (int y = 0; y < 8; ++y) {
    Bytes row(120);
    // The multiply, add and xor mix the bytes so that deflate cannot shrink them much, which keeps
    // the stream longer than the 300-byte head.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>((i * 97 + y * 31) ^ (i * i));
    rows.push_back(row);
  }
  const Bytes z = test::Deflate(RawRows(rows));
  // Without this assertion, a short stream would leave the tail empty and the split would prove
  // nothing.
  ASSERT_GT(z.size(), 300u);
  const Bytes head(z.begin(), z.begin() + 300), tail(z.begin() + 300, z.end());
  const auto image = [](const std::function<void(PngBuilder&)>& data) {
    PngBuilder b;
    b.Header(40, 8, 8, 2);
    data(b);
    return b.End().bytes;
  };
  TDUVOZA whole;
  test::Decode(image([&](PngBuilder& b) { b.Chunk("IDAT", z); }), whole);
  TDUVOZA split;
  test::Decode(
      image([&](PngBuilder& b) { b.Chunk("IDAT", head).Chunk("IDAT", {}).Chunk("IDAT", {}).Chunk("IDAT", tail); }),
      split);
  for (int y = 0; y < 8; ++y) ASSERT_EQ(0, std::memcmp(split.Bitmap().ScanLine(y), whole.Bitmap().ScanLine(y), 120));

  // An empty IDAT does not end the image data, so a tEXt chunk after it still arrives while rows
  // are missing.
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) {
              b.Chunk("IDAT", head).Chunk("IDAT", {}).Chunk("tEXt", Bytes{'a', 0}).Chunk("IDAT", tail);
            })),
            messages::kPngReadImageError)
      << "another chunk after the empty one";
  EXPECT_EQ(DecodeMessage(image([&](PngBuilder& b) { b.Chunk("IDAT", head).Chunk("IDAT", {}).Chunk("IDAT", {}); })),
            messages::kPngReadImageError)
      << "the data ends after the empty chunks";
}

TEST(DecoderImageData, ChunksAfterTheLastRowAreSkippedOnceAndReadOn) {
  // One row fills the 2 x 1 image. The surplus IDAT of 0xFF bytes after it must be passed over,
  // and the tEXt after that must still be read.
  const Bytes file = PngBuilder()
                         .Header(2, 1, 8, 0)
                         .ImageData(RawRows({{4, 5}}))
                         .Chunk("IDAT", Bytes(10, 0xFF))
                         .Chunk("tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'z'})
                         .End()
                         .bytes;
  TDUVOZA picture;
  test::Decode(file, picture);
  // The comment is only found if reading went on past the surplus IDAT. The decoded text carries a
  // trailing "\r\n".
  EXPECT_EQ(picture.Comment, "z\r\n");
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[1], 5);
}

TEST(DecoderImageData, InflateStopsAtTheLastRowOfABomb) {
  // 1 x 1 grey image whose zlib stream holds 20 MB.
  Bytes raw(20 * 1024 * 1024, 0);
  // The single row needs only two bytes, filter type 0 and the pixel 77. The zeros after them are
  // surplus inflated data.
  raw[1] = 77;
  TDUVOZA picture;
  test::Decode(PngBuilder().Header(1, 1, 8, 0).ImageData(raw).End().bytes, picture);
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[0], 77);
}

// 30000 x 30000 grey data is 30001 bytes per row, but only one row is supplied. The test expects
// the read error and no bitmap.
TEST(DecoderImageData, HugeSizeWithLittleDataFailsBeforeTheBitmapIsMade) {
  TDUVOZA picture;
  const Bytes file = PngBuilder().Header(30000, 30000, 8, 0).ImageData(RawRows({Bytes(30000, 1)})).End().bytes;
  TMemoryStream stream(file);
  try {
    picture.LoadFromStream(stream);
    ADD_FAILURE() << "decoded";
  } catch (const EDUVOZA& e) {
    EXPECT_EQ(e.Message(), messages::kPngReadImageError);
  }
  // Empty means the failed read left no 900-million-byte bitmap behind.
  EXPECT_TRUE(picture.Bitmap().Empty());
}

// ---- Adam7 ----

// Raw data of an Adam7 image whose pixel (x, y) is the 8-bit grey x + 16 y.
Bytes Adam7Grey(int width, int height) {
  // Passes with no columns are skipped whole, filter bytes included. A pass with no rows adds
  // nothing through its empty loop. Pixel values wrap at 256; the tested sizes stay below that.
  Bytes raw;
  for (const auto& pass : png::kAdam7) {
    const int w = png::Adam7PassSize(width, pass.XStart, pass.XStep);
    const int h = png::Adam7PassSize(height, pass.YStart, pass.YStep);
    if (w == 0) continue;
    for (int j = 0; j < h; ++j) {
      raw.push_back(0);
      for (int i = 0; i < w; ++i)
        raw.push_back(static_cast<std::uint8_t>(pass.XStart + i * pass.XStep + 16 * (pass.YStart + j * pass.YStep)));
    }
  }
  return raw;
}

// A pass covers the positions start, start + step, and so on, below size. For example, 13 from 4
// by 8 counts 4 and 12, which makes 2. The kMax cases sit where size + step - 1 no longer fits in
// 32 bits: kMax from 7 by 8 counts (kMax - 7) / 8 + 1 = 268435455.
TEST(DecoderAdam7, PassSizesHoldForEverySizeAHeaderAllows) {
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    int size, start, step, pixels;
  };
  for (const Case& c : {Case{0, 0, 8, 0}, Case{1, 0, 8, 1}, Case{4, 4, 8, 0}, Case{5, 4, 8, 1}, Case{12, 4, 8, 1},
                        Case{13, 4, 8, 2}, Case{2, 1, 2, 1}, Case{7, 0, 1, 7}, Case{kMax, 0, 8, 268435456},
                        Case{kMax, 4, 8, 268435456}, Case{kMax, 7, 8, 268435455}, Case{kMax, 1, 2, 1073741823},
                        Case{kMax, 0, 1, kMax}, Case{kMax - 1, 0, 2, 1073741823}})
    EXPECT_EQ(png::Adam7PassSize(c.size, c.start, c.step), c.pixels)
        << c.size << " from " << c.start << " by " << c.step;
}

TEST(DecoderAdam7, WidestAndTallestHeadersFailWithTheirMessages) {
  // 1-bit grey, interlaced, with one byte of image data: only the size checks
  // and the pass geometry run before the read gives up.
  constexpr std::uint32_t kMax = 0x7FFFFFFF;
  struct Case {
    std::uint32_t width, height;
    const char* message;
  };
  // Which message is expected depends on which dimension is at its largest: the two widest cases
  // expect the read error, and the tallest ones the size error.
  for (const Case& c : {Case{kMax, 1, messages::kPngReadImageError}, Case{kMax, 7, messages::kPngReadImageError},
                        Case{1, kMax, messages::kPngImageTooLarge}, Case{kMax, kMax, messages::kPngImageTooLarge}}) {
    const Bytes file = PngBuilder().Header(c.width, c.height, 1, 0, 1).ImageData(RawRows({{0}})).End().bytes;
    EXPECT_EQ(DecodeMessage(file), c.message) << c.width << " x " << c.height;
  }
}

TEST(DecoderAdam7, SmallImagesSkipEmptyPassesAndPlaceEveryPixel) {
  // A 1 x 1 image holds only pass 1. The 2 x 11 image has passes with no columns, and the 5 x 3
  // image has passes of partial width.
  for (const auto& [w, h] : {std::pair{1, 1}, {4, 4}, {5, 3}, {9, 9}, {2, 11}}) {
    TDUVOZA picture;
    test::Decode(PngBuilder().Header(w, h, 8, 0, 1).ImageData(Adam7Grey(w, h)).End().bytes, picture);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(picture.Bitmap().ScanLine(y)[x], x + 16 * y) << w << "x" << h;
    EXPECT_EQ(picture.Interlace, 1);
  }
}

TEST(DecoderAdam7, ProgressCountsRowsOfPassesTheWidthLeavesOut) {
  // 4 x 4: passes 1, 4, 5, 6, 7 decode 7 rows; the row count is 8 (pass 2
  // still counts its row). Rows 2 and 6 report, then the final stage and 100.
  TDUVOZA picture;
  std::vector<int> percents;
  std::vector<TProgressStage> stages;
  // Every report is recorded so the order of stages and percents can be checked after the decode.
  picture.OnProgress = [&](TGraphic& sender, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                           const std::string&) {
    // Reports come from the bitmap being filled, not from the picture object.
    EXPECT_EQ(&sender, &picture.Bitmap());
    percents.push_back(percent);
    stages.push_back(stage);
  };
  test::Decode(PngBuilder().Header(4, 4, 8, 0, 1).ImageData(Adam7Grey(4, 4)).End().bytes, picture);
  ASSERT_GE(percents.size(), 3u);
  // Percents must never go back, even when passes start over at the top of the image.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(stages.front(), TProgressStage::psStarting);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(stages.back(), TProgressStage::psEnding);
  // Row 2 of 8 and row 6 of 8 within the 68-point row stage after 29 points.
  EXPECT_NE(std::find(percents.begin(), percents.end(), 29 + 2 * 68 / 8), percents.end());
  EXPECT_NE(std::find(percents.begin(), percents.end(), 29 + 6 * 68 / 8), percents.end());
  EXPECT_FALSE(picture.Bitmap().OnProgress);  // the bitmap's own handler is back
}

// A decoder that asks to stop once the row stage has begun.
class StoppingDecoder : public TDUVOZAReadStream {
 protected:
  // Returning true asks the decoder to stop. Every percent above 29 falls in the row stage, so the
  // first row report stops the read.
  bool DoProgress(std::int32_t percent) override { return percent > 29; }
};

// Each of the 12 one-pixel rows holds its row number plus 1, so the rows that were written can be
// told from those left alone.
TEST(DecoderImageData, StopEndsDecodingQuietlyAfterTheCurrentRow) {
  std::vector<Bytes> rows;
  for (int y = 0; y < 12; ++y) rows.push_back(Bytes{static_cast<std::uint8_t>(y + 1)});
  const Bytes file = PngBuilder().Header(1, 12, 8, 0).ImageData(RawRows(rows)).End().bytes;
  TMemoryStream stream(file);
  TBitmap bitmap;
  StoppingDecoder decoder;
  // Stopping raises no exception. The bitmap keeps the rows already placed.
  decoder.ReadFromStream(&bitmap, stream, 0);
  // The first report of the row stage comes after row 2.
  EXPECT_EQ(bitmap.ScanLine(1)[0], 2);
  // Row 3 was never decoded, so it still reads 0.
  EXPECT_EQ(bitmap.ScanLine(2)[0], 0);
  EXPECT_TRUE(decoder.Stopped);
}

// ---- round trips through the encoder ----

std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int width, int height) {
  // Indexed formats get one palette entry per index. Red is i * 37 taken mod 256, and 37 is odd,
  // so no two of the 256 entries share a red value. Every row byte, packed pixels included, gets a
  // pattern that differs by column and row.
  auto owned = std::make_unique<TBitmap>();
  TBitmap& bitmap = *owned;
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  if (IsIndexed(format)) {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < (1 << bitmap.BitsPerPixel()); ++i)
      entries.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5), 0});
    bitmap.SetPalette(TPalette(entries));
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < bitmap.RowBytes(); ++x) bitmap.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 29 + y * 53);
  return owned;
}

// Seven formats, two interlace modes, six filter modes and alpha on or off make 168 encodes, each
// decoded and compared pixel by pixel.
TEST(DecoderRoundTrip, EveryFormatAndOptionComesBackPixelForPixel) {
  const TPixelFormat formats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                  TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                  TPixelFormat::pf32bit};
  for (const TPixelFormat format : formats) {
    for (const int interlace : {0, 1}) {
      for (const int filter : {0, 1, 2, 3, 4, 5}) {
        for (const bool withAlpha : {false, true}) {
          const auto owned = MakeBitmap(format, 13, 11);
          const TBitmap& source = *owned;
          TDUVOZA original;
          original.Bitmap().Assign(source);
          original.Interlace = static_cast<std::uint8_t>(interlace);
          original.FilterMode = static_cast<std::uint8_t>(filter);
          original.IDATSize = 256;
          // Even filter modes are written with level 0 and odd ones with level 9, so both settings
          // of the encoder meet every interlace mode.
          original.CompressionLevel = filter % 2 == 0 ? 0 : 9;
          if (withAlpha) {
            original.AlphaBitmap().Assign(*MakeBitmap(TPixelFormat::pf8bit, 13, 11));
            original.HasAlpha = true;
          }
          TMemoryStream file;
          original.SaveToStream(file);
          file.SetPosition(0);
          TDUVOZA decoded;
          decoded.LoadFromStream(file);
          SCOPED_TRACE(testing::Message() << "format " << int(format) << " interlace " << interlace << " filter "
                                          << filter << " alpha " << withAlpha);
          ASSERT_EQ(decoded.Width(), 13);
          ASSERT_EQ(decoded.Height(), 11);
          EXPECT_EQ(decoded.Interlace, interlace);
          // The count only limits the report to the first three differing pixels, so one bad image
          // cannot flood the output.
          int mismatches = 0;
          for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x)
              if (decoded.Bitmap().Pixel(x, y) != source.Pixel(x, y) && ++mismatches < 4)
                ADD_FAILURE() << "pixel " << x << "," << y;
          // Indexed images are written without their mask.
          EXPECT_EQ(decoded.HasAlpha, withAlpha && !IsIndexed(format));
          // The mask is checked whenever the decoded picture reports alpha. These 13 bytes are one
          // 8-bit mask row.
          if (decoded.HasAlpha) {
            for (int y = 0; y < 11; ++y)
              EXPECT_EQ(0, std::memcmp(decoded.AlphaBitmap().ScanLine(y), original.AlphaBitmap().ScanLine(y), 13));
          }
        }
      }
    }
  }
}

TEST(DecoderRoundTrip, GreyPicturesComeBackAsGreyLevels) {
  for (const int interlace : {0, 1}) {
    auto grey = MakeBitmap(TPixelFormat::pf8bit, 9, 6);
    // With the grey ramp as palette, each index equals its grey level, so identical scan lines
    // mean identical grey levels.
    grey->SetPalette(DefaultPalette(8));  // the 256-level grey ramp
    TDUVOZA original;
    original.Bitmap().Assign(*grey);
    original.Grayscale = true;
    original.Interlace = static_cast<std::uint8_t>(interlace);
    TMemoryStream file;
    original.SaveToStream(file);
    file.SetPosition(0);
    TDUVOZA decoded;
    decoded.LoadFromStream(file);
    EXPECT_TRUE(decoded.Grayscale);
    ASSERT_EQ(decoded.Bitmap().PixelFormat(), TPixelFormat::pf8bit);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(decoded.Bitmap().ScanLine(y), grey->ScanLine(y), 9), 0);
  }
}

// One file is written for each interlace mode and read twice. Without Use16BitOutput the 565
// pixels come back as 24-bit, and with it as 16-bit, with the same colours either way.
TEST(DecoderRoundTrip, SixteenBitBranchKeepsRGB565Words) {
  const auto owned = MakeBitmap(TPixelFormat::pf16bit, 7, 5);
  const TBitmap& source = *owned;
  TDUVOZA original;
  original.Bitmap().Assign(source);
  original.SignificantBits = 0x050605;
  for (const std::uint8_t interlace : {0, 1}) {
    original.Interlace = interlace;
    TMemoryStream file;
    original.SaveToStream(file);
    for (const bool allow : {false, true}) {
      file.SetPosition(0);
      TDUVOZA decoded;
      decoded.Use16BitOutput = allow;
      decoded.LoadFromStream(file);
      EXPECT_EQ(decoded.Bitmap().PixelFormat(), allow ? TPixelFormat::pf16bit : TPixelFormat::pf24bit);
      EXPECT_EQ(decoded.BitDepth, allow ? 16 : 24);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(decoded.Bitmap().Pixel(x, y), source.Pixel(x, y));
    }
  }
}

TEST(DecoderRoundTrip, LargeFileReadsTheSameThroughAFileAndFromMemory) {
  // Noise does not compress: the file spans several 64 KiB buffer refills.
  auto noise = MakeBitmap(TPixelFormat::pf24bit, 300, 300);
  // A linear congruential step; only the top 8 bits of the state are used as each byte.
  std::uint32_t state = 12345;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < noise->RowBytes(); ++x) {
      state = state * 1664525u + 1013904223u;
      noise->ScanLine(y)[x] = static_cast<std::uint8_t>(state >> 24);
    }
  TDUVOZA original;
  original.Bitmap().Assign(*noise);
  original.IDATSize = 100000;
  test::ScratchDir dir;
  const auto path = (dir / "noise.png").string();
  original.SaveToFile(path);
  // The size check shows the noise really stayed large once written, so the file read crosses
  // several buffer refills.
  ASSERT_GT(std::filesystem::file_size(path), 200000u);

  TDUVOZA fromFile;
  fromFile.LoadFromFile(path);
  TDUVOZA fromMemory;
  test::Decode(test::ReadWholeFile(path), fromMemory);
  for (int y = 0; y < 300; ++y) {
    // Each row is 900 bytes, that is 300 pixels of 3 bytes. Both reads must match the source, not
    // only each other.
    ASSERT_EQ(std::memcmp(fromFile.Bitmap().ScanLine(y), noise->ScanLine(y), 900), 0) << y;
    ASSERT_EQ(std::memcmp(fromMemory.Bitmap().ScanLine(y), noise->ScanLine(y), 900), 0) << y;
  }
}

// ---- loading through the picture container ----

TEST(DecoderRegistration, PngFilesLoadThroughThePictureContainer) {
  // Registering twice must still leave a single png entry.
  TDUVOZA::Register();
  TDUVOZA::Register();
  int entries = 0;
  for (const auto& format : TPicture::RegisteredFormats()) {
    if (format.Extension != "png") continue;
    ++entries;
    EXPECT_EQ(format.Description, "PNG Format");
  }
  EXPECT_EQ(entries, 1);

  const Bytes file = PngBuilder().Header(3, 2, 8, 2).ImageData(RawRows({Bytes(9, 1), Bytes(9, 2)})).End().bytes;
  TMemoryStream stream(file);
  TPicture picture;
  // The extension is given in capitals, and the container still picks the PNG decoder.
  picture.LoadFromStream(stream, "pictures/sample.PNG");
  ASSERT_NE(dynamic_cast<TDUVOZA*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 3);
  // The second row is grey level 2 in all three samples, so the pixel reads as RGB 2, 2, 2.
  EXPECT_EQ(picture.Bitmap().Pixel(2, 1), RGBColor(2, 2, 2));

  // After unregistering, the format must be gone, and registering again must bring it back.
  TDUVOZA::Unregister();
  EXPECT_FALSE(TPicture::IsRegistered("png"));
  TDUVOZA::Register();
  EXPECT_TRUE(TPicture::IsRegistered("png"));
}

TEST(DecoderRegistration, FailedLoadEmptiesTheMaskAndTakesNoValuesBack) {
  TDUVOZA picture;
  // A gAMA value of 50000 is read as 0.5, since PNG stores gamma multiplied by 100000.
  test::Decode(
      PngBuilder().Header(1, 1, 8, 6).Chunk("gAMA", test::BE32(50000)).ImageData(RawRows({{1, 2, 3, 4}})).End().bytes,
      picture);
  ASSERT_TRUE(picture.HasAlpha);
  ASSERT_FALSE(picture.AlphaBitmap().Empty());
  // Grey images allow bit depths 1, 2, 4, 8 and 16 only, so depth 3 makes the load throw.
  TMemoryStream broken(PngBuilder().Header(1, 1, 3, 0).ImageData(RawRows({{0}})).End().bytes);
  EXPECT_THROW(picture.LoadFromStream(broken), EDUVOZA);
  // The failed load clears the mask, but HasAlpha and Gamma keep the values from the previous
  // load.
  EXPECT_TRUE(picture.AlphaBitmap().Empty());
  EXPECT_TRUE(picture.HasAlpha);
  EXPECT_DOUBLE_EQ(picture.Gamma, 0.5);
}

TEST(DecoderRegistration, EmbeddedReadFillsTheOwnedBitmapAndSignalsAChange) {
  const Bytes file = PngBuilder().Header(2, 2, 8, 4).ImageData(RawRows({{1, 255, 2, 0}, {3, 128, 4, 1}})).End().bytes;
  TMemoryStream stream(file);
  TDUVOZA picture;
  int changes = 0;
  picture.OnChange = [&](TGraphic&) { ++changes; };
  // ReadData fills the picture's own bitmap and mask from the stream and must raise OnChange at
  // least once.
  picture.ReadData(stream);
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(picture.HasAlpha);
  EXPECT_EQ(picture.Bitmap().ScanLine(1)[0], 3);
  // The mask stores 255 minus alpha: the alphas 0 and 128 become 255 and 127.
  EXPECT_EQ(picture.AlphaBitmap().ScanLine(0)[1], 255);
  EXPECT_EQ(picture.AlphaBitmap().ScanLine(1)[0], 127);
  // The read must consume the whole file, through IEND, leaving the stream at its end.
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(file.size()));
}

}  // namespace
}  // namespace talvo
