// The decoder's signature check, header validation and chunk handlers.
#include <gtest/gtest.h>

#include <functional>

#include "png/PngMessages.h"
#include "png/read/PngReadStream.h"
#include "support/png/PngBuilder.h"
#include "support/png/PngChunks.h"

namespace talvo {
namespace {

using test::Bytes;
using test::DecodeMessage;
using test::PngBuilder;
using test::RawRows;

// A 2 x 2 image of the given type whose rows are all zero bytes.
Bytes ZeroRows(int width, int height, int bitsPerPixel) {
  // Each row gets (width * bitsPerPixel + 7) / 8 bytes, rounded up to whole bytes; width 2 at 64
  // bits gives 16 bytes.
  return RawRows(std::vector<Bytes>(static_cast<std::size_t>(height),
                                    Bytes(static_cast<std::size_t>((width * bitsPerPixel + 7) / 8), 0)));
}

// Rows sized for 64 bits per pixel are enough for every legal type, up to 16-bit RGBA, so only the
// header fields decide each case.
Bytes TinyImage(int depth, int colorType, int interlace = 0, int compression = 0, int filter = 0) {
  return PngBuilder()
      .Header(2, 2, depth, colorType, interlace, compression, filter)
      .ImageData(ZeroRows(2, 2, 64))
      .End()
      .bytes;
}

TEST(DecoderHeader, EachFaultEndsWithItsMessage) {
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  Bytes badSignature = TinyImage(8, 0);
  badSignature[1] = 'Q';
  // Only the first five signature bytes, three short of a full signature.
  const Bytes shortFile(png::kSignature.begin(), png::kSignature.begin() + 5);
  // An IHDR of 12 bytes, one short of the 13 its fields need.
  Bytes shortHeader = PngBuilder().Chunk("IHDR", Bytes(12, 1)).End().bytes;
  // Colour types 9, 13 and 15 share their low three bits with 1, 5 and 7, so they fail the same
  // way; the mixed cases show colour type is checked before compression and bit depth before the
  // grey-alpha rule.
  const Case cases[] = {
      {"signature byte", badSignature, messages::kPngNotPngFormat},
      {"fewer than 8 bytes", shortFile, messages::kPngNotPngFormat},
      {"two headers", PngBuilder().Header(2, 2, 8, 0).Header(2, 2, 8, 0).End().bytes, messages::kPngTwoHeaders},
      {"colour type 1", TinyImage(8, 1), messages::kPngErrorColorType},
      {"colour type 5", TinyImage(8, 5), messages::kPngErrorColorType},
      {"colour type 7", TinyImage(8, 7), messages::kPngErrorColorType},
      {"colour type 9", TinyImage(8, 9), messages::kPngErrorColorType},
      {"colour type 13", TinyImage(8, 13), messages::kPngErrorColorType},
      {"colour type 15", TinyImage(8, 15), messages::kPngErrorColorType},
      {"compression 2", TinyImage(8, 0, 0, 2), messages::kPngErrorCompression},
      {"filter method 2", TinyImage(8, 0, 0, 0, 2), messages::kPngErrorFilter},
      {"interlace 2", TinyImage(8, 0, 2), messages::kPngErrorInterlace},
      {"colour type before compression", TinyImage(8, 1, 2, 2, 2), messages::kPngErrorColorType},
      {"grey depth 3", TinyImage(3, 0), messages::kPngErrorGreyBitdepth},
      {"grey depth 32", TinyImage(32, 0), messages::kPngErrorGreyBitdepth},
      {"grey alpha depth 4", TinyImage(4, 4), messages::kPngErrorGreyAlphaDepth},
      {"grey alpha depth 3: depth first", TinyImage(3, 4), messages::kPngErrorGreyBitdepth},
      {"RGB depth 4", TinyImage(4, 2), messages::kPngErrorBitDepth},
      {"RGBA depth 1", TinyImage(1, 6), messages::kPngErrorBitDepth},
      {"palette depth 16", TinyImage(16, 3), messages::kPngErrorBitDepth},
      {"width 0", PngBuilder().Header(0, 2, 8, 0).End().bytes, messages::kPngErrorImageSize},
      {"height 0", PngBuilder().Header(2, 0, 8, 0).End().bytes, messages::kPngErrorImageSize},
      {"negative width", PngBuilder().Header(0x80000000u, 2, 8, 0).End().bytes, messages::kPngErrorImageSize},
      {"negative height", PngBuilder().Header(2, 0xFFFFFFFFu, 8, 0).End().bytes, messages::kPngErrorImageSize},
      {"bitmap over 2 GiB", PngBuilder().Header(30000, 30000, 8, 2).ImageData(Bytes(100)).End().bytes,
       messages::kPngImageTooLarge},
      {"mask over 2 GiB",
       PngBuilder()
           .Header(50000, 50000, 1, 3)
           .Chunk("PLTE", Bytes(6, 0))
           .Chunk("tRNS", Bytes{9})
           .ImageData(Bytes(100))
           .End()
           .bytes,
       messages::kPngImageTooLarge},
      {"header shorter than its fields", shortHeader, messages::kPngErrorHeaderLength},
      {"image data before the header", PngBuilder().ImageData(ZeroRows(2, 2, 8)).Header(2, 2, 8, 0).End().bytes,
       messages::kPngDataBeforeHeader},
  };
  // DecodeMessage yields an empty string for a clean decode, otherwise the message of the first
  // fault.
  for (const auto& c : cases) EXPECT_EQ(DecodeMessage(c.file), c.message) << c.what;
}

TEST(DecoderHeader, OnlyTheLowThreeBitsOfTheColourTypeCount) {
  TDUVOZA rgb;
  // 10 is 8 + 2, so only the low bits 2 count and the image is read as RGB; 8 alone leaves 0,
  // grey.
  test::Decode(TinyImage(8, 10), rgb);
  EXPECT_EQ(rgb.Bitmap().PixelFormat(), TPixelFormat::pf24bit);
  TDUVOZA grey;
  test::Decode(TinyImage(8, 8), grey);
  EXPECT_EQ(grey.Bitmap().PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(grey.Grayscale);
  // Compression and filter method 1 pass.
  EXPECT_EQ(DecodeMessage(TinyImage(8, 0, 0, 1, 1)), "");
}

// Runs a header-only read and returns the decoder for inspection.
struct HeaderOnly {
  // Reads with no picture to fill, so the decoder stops at header and chunk values and its fields
  // can be inspected.
  explicit HeaderOnly(const Bytes& file) {
    TMemoryStream stream(file);
    decoder.ReadFromStream(nullptr, stream, 0);
  }
  TDUVOZAReadStream decoder;
};

TEST(DecoderHeader, HeaderOnlyReadValidatesAndSkipsTheImageData) {
  try {
    // Header checks still run in this mode, so depth 3 grey fails with the same message as a full
    // read.
    HeaderOnly read(TinyImage(3, 0));
    ADD_FAILURE() << "depth 3 accepted";
  } catch (const EDUVOZA& e) {
    EXPECT_EQ(e.Message(), messages::kPngErrorGreyBitdepth);
  }
  // A broken zlib stream is never looked at; the chunks after it are read.
  const Bytes file = PngBuilder()
                         .Header(7, 5, 16, 2, 1)
                         .Chunk("IDAT", Bytes(40, 0xFF))
                         .Chunk("IDAT", Bytes(3, 0xFF))
                         .Chunk("tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'})
                         .End()
                         .bytes;
  // The 0xFF bytes are no valid zlib stream, so the read getting past them shows the image data is
  // skipped; 16-bit RGB reports 3 * 16 = 48 bits per pixel and the comment gains a CRLF.
  HeaderOnly read(file);
  EXPECT_EQ(read.decoder.Width, 7);
  EXPECT_EQ(read.decoder.Height, 5);
  EXPECT_EQ(read.decoder.BitDepth, 48);
  EXPECT_EQ(read.decoder.InterlaceMethod, 1);
  EXPECT_EQ(read.decoder.Metadata.Comment, "hi\r\n");
  EXPECT_TRUE(read.decoder.ImageDataSeen());
}

TEST(DecoderHeader, HeaderOnlyReadReportsPicturesTooLargeToDecode) {
  // 50000 * 50000 pixels at 3 bytes is 7.5 billion bytes, far past what a bitmap may take.
  const Bytes file = PngBuilder().Header(50000, 50000, 8, 2).ImageData(RawRows({Bytes(3, 0)})).End().bytes;
  HeaderOnly read(file);
  EXPECT_EQ(read.decoder.Width, 50000);
  EXPECT_EQ(read.decoder.Height, 50000);
  EXPECT_EQ(read.decoder.BitDepth, 24);
  EXPECT_TRUE(read.decoder.ImageDataSeen());
  // A full read would need the bitmap and still refuses.
  EXPECT_EQ(DecodeMessage(file), messages::kPngImageTooLarge);
}

// A 2 x 1 palette image (indices 0 and 1) with extra chunks placed by `extra`.
Bytes PaletteImage(const std::function<void(PngBuilder&)>& beforeData,
                   const std::function<void(PngBuilder&)>& afterData = {}) {
  // Extra chunks go before or after the single row whose two pixels use indices 0 and 1.
  PngBuilder b;
  b.Header(2, 1, 8, 3);
  beforeData(b);
  b.ImageData(RawRows({{0, 1}}));
  if (afterData) afterData(b);
  return b.End().bytes;
}

// Index 0 is (10, 20, 30) and index 1 is (40, 50, 60).
const Bytes kTwoColours{10, 20, 30, 40, 50, 60};

TEST(DecoderChunks, PaletteKeepsAtMost256EntriesAndOnlyBeforeTheData) {
  Bytes big;
  // Entry i is (i, i / 2, 7), so entry 255 expects (255, 127, 7); entries 256 to 299 must be
  // dropped.
  for (int i = 0; i < 300; ++i) big.insert(big.end(), {std::uint8_t(i), std::uint8_t(i / 2), 7});
  TDUVOZA picture;
  test::Decode(PaletteImage([&](PngBuilder& b) { b.Chunk("PLTE", big); }), picture);
  ASSERT_EQ(picture.Palette().Count(), 256);
  EXPECT_EQ(picture.Palette()[255], (TPaletteEntry{255, 127, 7, 0}));

  TDUVOZA late;
  // The second palette follows the image data and must leave pixel 1 at (40, 50, 60).
  test::Decode(PaletteImage([](PngBuilder& b) { b.Chunk("PLTE", kTwoColours); },
                            [](PngBuilder& b) { b.Chunk("PLTE", Bytes(6, 99)); }),
               late);
  EXPECT_EQ(late.Bitmap().Pixel(1, 0), RGBColor(40, 50, 60));
}

TEST(DecoderChunks, AncillaryValuesAreTakenOnlyWhereTheirRulesAllow) {
  TDUVOZA picture;
  test::Decode(PaletteImage(
                   [](PngBuilder& b) {
                     // Read as 45455 / 100000 = 0.45455.
                     b.Chunk("gAMA", test::BE32(45455));
                     // 0x0B13 is 2835 and 0x0B14 is 2836, with unit 1.
                     b.Chunk("pHYs", Bytes{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x14, 1});
                     // The three sample depths are packed as 0x050605, one byte each.
                     b.Chunk("sBIT", Bytes{5, 6, 5});
                     b.Chunk("PLTE", kTwoColours);
                     // A gamma after the palette is not taken, so 0.45455 stays.
                     b.Chunk("gAMA", test::BE32(100000));  // after the palette: ignored
                   },
                   [](PngBuilder& b) {
                     // Background index 1 is still taken after the data.
                     b.Chunk("bKGD", Bytes{1});                          // after the data: taken
                     // A second physical size after the data is not taken, so 2835 and 2836 stay.
                     b.Chunk("pHYs", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 2});  // ignored
                     // Palette alpha after the data is not taken, so no transparent colour is set.
                     b.Chunk("tRNS", Bytes{0});                          // ignored
                   }),
               picture);
  EXPECT_DOUBLE_EQ(picture.Gamma, 0.45455);
  EXPECT_EQ(picture.PhysX, 2835);
  EXPECT_EQ(picture.PhysY, 2836);
  EXPECT_EQ(picture.PhysUnit, 1);
  EXPECT_EQ(picture.SignificantBits, 0x050605u);
  EXPECT_EQ(picture.BackgroundColor, PaletteIndexColor(1));
  EXPECT_EQ(picture.TransparentColor, clNone);
  EXPECT_FALSE(picture.Bitmap().Transparent());

  TDUVOZA plain;
  test::Decode(PaletteImage([](PngBuilder& b) { b.Chunk("PLTE", kTwoColours); }), plain);
  // Without gAMA the gamma is 0, and without bKGD the background is clNone.
  EXPECT_EQ(plain.Gamma, 0);
  EXPECT_EQ(plain.BackgroundColor, clNone);
}

TEST(DecoderChunks, ChunksShorterThanTheirFieldsAreSkippedWithoutLosingStep) {
  TDUVOZA picture;
  test::Decode(PaletteImage([](PngBuilder& b) {
                 // Each chunk is one byte or more shorter than its fields, so none of its values
                 // is taken.
                 b.Chunk("gAMA", Bytes{0, 1});
                 b.Chunk("pHYs", Bytes{0, 0, 1});
                 b.Chunk("sBIT", Bytes{5});
                 b.Chunk("PLTE", kTwoColours);
                 b.Chunk("bKGD", Bytes{});
                 b.Chunk("tRNS", Bytes{});  // empty palette transparency: ignored, decoding goes on
                 b.Chunk("tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'o', 'k'});
               }),
               picture);
  EXPECT_EQ(picture.Gamma, 0);
  EXPECT_EQ(picture.PhysX, 0);
  EXPECT_EQ(picture.SignificantBits, 0u);
  EXPECT_EQ(picture.BackgroundColor, clNone);
  // The comment still arrives, which shows each short chunk was passed over by its declared length
  // and the read stayed in step.
  EXPECT_EQ(picture.Comment, "ok\r\n");
  EXPECT_EQ(picture.Bitmap().Pixel(1, 0), RGBColor(40, 50, 60));
}

TEST(DecoderChunks, CommentTextsJoinAndOtherKeywordsAreDropped) {
  const Bytes a{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'A'};
  const Bytes b{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'B', 0, 'C'};
  const Bytes lower{'c', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'};
  const Bytes title{'T', 'i', 't', 'l', 'e', 0, 'y'};
  PngBuilder builder;
  // The first comment comes before the header and still counts; the lower-case keyword and the
  // Title chunk are dropped.
  builder.Chunk("tEXt", a).Header(2, 1, 8, 3).Chunk("PLTE", kTwoColours).Chunk("tEXt", lower).Chunk("tEXt", title);
  builder.ImageData(RawRows({{0, 1}})).Chunk("tEXt", b).End();
  TDUVOZA picture;
  test::Decode(builder.bytes, picture);
  // The explicit length 10 keeps the NUL inside the second text, which must survive the join.
  EXPECT_EQ(picture.Comment, std::string("A\r\n\r\nB\0C\r\n", 10));
}

TEST(DecoderChunks, RecordsAreFilledOnlyFromChunksOfTheirExactLength) {
  TDUVOZA picture;
  picture.ModifiedTime = {2001, 1, 1, 1, 1, 1};
  test::Decode(PaletteImage([](PngBuilder& b) {
                 // With eight bytes instead of seven the time is skipped, and the load leaves
                 // ModifiedTime as the empty record instead of the 2001 value set before it.
                 b.Chunk("tIME", Bytes{0x07, 0xD5, 12, 24, 23, 59, 58, 0});  // length 8: skipped
                 // Four bytes, so taken whole; 0x012C is the last two fields as given.
                 b.Chunk("gIFg", Bytes{2, 1, 0x01, 0x2C});
                 Bytes chroma;
                 for (std::uint32_t v = 1; v <= 8; ++v) {
                   // Each value goes out as four big-endian bytes, giving 1000 to 8000 in order.
                   const Bytes be = test::BE32(v * 1000);
                   chroma.insert(chroma.end(), be.begin(), be.end());
                 }
                 b.Chunk("cHRM", chroma);
                 b.Chunk("PLTE", kTwoColours);
               }),
               picture);
  EXPECT_EQ(picture.ModifiedTime, TPngTimeRecord{});
  EXPECT_EQ(picture.GifControl, (TPngGifControl{2, 1, 0x01, 0x2C}));
  EXPECT_EQ(picture.Chromaticity, (TPngChromaticity{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));

  TDUVOZA timed;
  test::Decode(PaletteImage([](PngBuilder& b) {
                 b.Chunk("PLTE", kTwoColours);
                 // 0x07D5 is 2005; seven bytes is the exact length, so this time is taken.
                 b.Chunk("tIME", Bytes{0x07, 0xD5, 12, 24, 23, 59, 58});
               }),
               timed);
  EXPECT_EQ(timed.ModifiedTime, (TPngTimeRecord{2005, 12, 24, 23, 59, 58}));
}

TEST(DecoderChunks, AFailedLoadLeavesEveryValueOfThePictureAsItWas) {
  TDUVOZA picture;
  picture.Metadata() = TPngMetadata{.Comment = "kept\r\n",
                                    .Gamma = 0.5,
                                    .PhysUnit = 1,
                                    .PhysX = 10,
                                    .PhysY = 20,
                                    .ModifiedTime = {2001, 1, 1, 1, 1, 1},
                                    .Chromaticity = {1, 2, 3, 4, 5, 6, 7, 8},
                                    .GifControl = {1, 2, 3, 4}};
  // The second header fails the load only after a time, a GIF control, a gamma and a comment were
  // parsed, so none of them may reach the picture.
  const TPngMetadata before = picture.Metadata();
  // Values of every kind come before the second header, which ends the read.
  Bytes comment{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'n', 'e', 'w'};
  TMemoryStream file(PngBuilder()
                         .Header(2, 2, 8, 0)
                         .Chunk("tIME", Bytes{0x07, 0xD5, 12, 24, 23, 59, 58})
                         .Chunk("gIFg", Bytes{9, 9, 9, 9})
                         .Chunk("gAMA", test::BE32(100000))
                         .Chunk("tEXt", comment)
                         .Header(2, 2, 8, 0)
                         .End()
                         .bytes);
  EXPECT_THROW(picture.LoadFromStream(file), EDUVOZA);
  EXPECT_TRUE(picture.Metadata() == before);
  EXPECT_EQ(picture.ModifiedTime, before.ModifiedTime);
  EXPECT_EQ(picture.Comment, "kept\r\n");
}

TEST(DecoderChunks, WrongCrcsUnknownChunksAndAMissingEndAreAccepted) {
  Bytes file = PngBuilder()
                   .Header(2, 1, 8, 0)
                   .Chunk("QUUX", Bytes(70000, 1))  // critical but unknown: skipped
                   .ImageData(RawRows({{7, 9}}))
                   .bytes;  // no IEND
  // Spoil every CRC.
  for (const auto& chunk : test::ParseChunks(file)) file[chunk.offset + 8 + chunk.data.size()] ^= 0x5A;
  TDUVOZA picture;
  test::Decode(file, picture);
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[0], 7);
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[1], 9);
}

TEST(DecoderChunks, MacBinaryHeaderIsSkipped) {
  const Bytes bare = TinyImage(8, 2);
  // 128 bytes with byte 1 set to 5 come ahead of the signature.
  Bytes wrapped(128, 0);
  wrapped[1] = 5;
  wrapped.insert(wrapped.end(), bare.begin(), bare.end());
  EXPECT_EQ(DecodeMessage(wrapped), "");
  TDUVOZA strict;
  strict.SkipMacBinary = false;
  TMemoryStream stream(wrapped);
  // With skipping turned off the signature check sees these bytes first and the load fails.
  EXPECT_THROW(strict.LoadFromStream(stream), EDUVOZA);
}

// Palette transparency: the alpha table becomes one transparent index or a mask.
TEST(DecoderTransparency, PaletteAlphaBecomesAnIndexOrAMask) {
  struct Case {
    Bytes trns;
    TColor transparent;
    bool mask;
    std::uint8_t mask0, mask1;  // mask bytes of pixels with index 0 and 1
  };
  // Alpha 0 on exactly one entry makes that index the transparent colour; anything else builds a
  // mask of 255 minus alpha, so 128 gives 127, and an index past the table counts as opaque 255,
  // mask 0.
  const Case cases[] = {
      {{255, 0, 255}, PaletteIndexColor(1), false, 0, 0},
      {{0}, PaletteIndexColor(0), false, 0, 0},
      {{0, 0}, clNone, true, 255, 255},
      {{128}, clNone, true, 127, 0},
      {{255, 255}, clNone, true, 0, 0},
  };
  for (const auto& c : cases) {
    Bytes palette = kTwoColours;
    palette.insert(palette.end(), {1, 2, 3});
    TDUVOZA picture;
    test::Decode(PaletteImage([&](PngBuilder& b) {
                   // Palette alpha ahead of PLTE is ignored; only the copy after it counts.
                   b.Chunk("tRNS", c.trns);  // before the palette: ignored
                   b.Chunk("PLTE", palette);
                   b.Chunk("tRNS", c.trns);
                 }),
                 picture);
    EXPECT_EQ(picture.TransparentColor, c.transparent);
    EXPECT_EQ(picture.Bitmap().Transparent(), c.transparent != clNone);
    EXPECT_EQ(picture.HasAlpha, c.mask);
    ASSERT_EQ(picture.AlphaBitmap().Empty(), !c.mask);
    if (c.mask) {
      EXPECT_EQ(picture.AlphaBitmap().PixelFormat(), TPixelFormat::pf8bit);
      EXPECT_EQ(picture.AlphaBitmap().ScanLine(0)[0], c.mask0);
      EXPECT_EQ(picture.AlphaBitmap().ScanLine(0)[1], c.mask1);
    }
  }
}

TEST(DecoderTransparency, InterimPaletteAlphaValueNeverReachesThePicture) {
  // Palette transparency read, but no image data follows.
  const Bytes file = PngBuilder().Header(2, 1, 8, 3).Chunk("PLTE", kTwoColours).Chunk("tRNS", Bytes{0x40}).End().bytes;
  TDUVOZA picture;
  test::Decode(file, picture);
  EXPECT_EQ(picture.TransparentColor, clNone);
  // The pending marker used while palette alpha waits for image data must not be left in the
  // bitmap.
  EXPECT_NE(picture.Bitmap().TransparentColor(), kPaletteAlphaPending);
}

TEST(DecoderChunks, FileWithoutImageDataLeavesAReusedPictureEmpty) {
  TDUVOZA picture;
  test::Decode(TinyImage(8, 2), picture);
  ASSERT_FALSE(picture.Empty());
  // A header with no image data empties the picture instead of leaving the pixels of the earlier
  // decode.
  test::Decode(PngBuilder().Header(5, 5, 8, 2).End().bytes, picture);
  EXPECT_TRUE(picture.Empty());
}

TEST(DecoderTransparency, TruncatedFileKeepsTheMaskButNotTheTransparentColour) {
  Bytes masked = PaletteImage([](PngBuilder& b) {
    b.Chunk("PLTE", kTwoColours);
    // Alpha 100 for index 0 gives a mask byte of 255 - 100 = 155; index 1 stays opaque.
    b.Chunk("tRNS", Bytes{100, 255});
  });
  // IEND is 12 bytes with no data: length, type and CRC, so cutting them leaves the file ending
  // after the image data.
  masked.resize(masked.size() - 12);  // no IEND: the data ends
  TDUVOZA picture;
  test::Decode(masked, picture);
  EXPECT_TRUE(picture.HasAlpha);
  EXPECT_EQ(picture.AlphaBitmap().ScanLine(0)[0], 155);

  // The grey key of 9 matches the first pixel, but without IEND the bitmap is not marked
  // transparent.
  const Bytes grey = PngBuilder().Header(2, 1, 8, 0).Chunk("tRNS", Bytes{0, 9}).ImageData(RawRows({{9, 1}})).bytes;
  TDUVOZA open;
  test::Decode(grey, open);
  EXPECT_FALSE(open.Bitmap().Transparent());
}

TEST(DecoderTransparency, GreyAndColourKeysMarkTheBitmapTransparent) {
  struct Case {
    int depth, colorType;
    Bytes trns;
    TColor expected;
  };
  const Case cases[] = {
      {8, 0, {0, 9}, RGBColor(9, 9, 9)},
      {16, 0, {0x12, 0xAB}, RGBColor(0x12, 0x12, 0x12)},
      {2, 0, {0, 2}, RGBColor(170, 170, 170)},  // scaled like the grey palette
      {8, 2, {0, 1, 0, 2, 0, 3}, RGBColor(1, 2, 3)},
      {16, 2, {0xA1, 1, 0xB2, 2, 0xC3, 3}, RGBColor(0xA1, 0xB2, 0xC3)},
  };
  for (const auto& c : cases) {
    // Colour type 2 has three samples per pixel, grey one, which sets the row width passed to
    // ZeroRows.
    const int channels = c.colorType == 2 ? 3 : 1;
    const Bytes file = PngBuilder()
                           .Header(3, 2, c.depth, c.colorType)
                           .Chunk("tRNS", c.trns)
                           .ImageData(ZeroRows(3, 2, c.depth * channels))
                           .End()
                           .bytes;
    TDUVOZA picture;
    test::Decode(file, picture);
    EXPECT_EQ(picture.TransparentColor, c.expected) << c.depth << "/" << c.colorType;
    EXPECT_TRUE(picture.Bitmap().Transparent());
    EXPECT_EQ(picture.Bitmap().TransparentColor(), c.expected);
  }
  // An alpha channel wins over a colour key: the chunk is ignored.
  const Bytes rgba =
      PngBuilder().Header(1, 1, 8, 6).Chunk("tRNS", Bytes(6, 0)).ImageData(RawRows({{1, 2, 3, 4}})).End().bytes;
  TDUVOZA picture;
  test::Decode(rgba, picture);
  // With an alpha channel the colour-key chunk is ignored, so no transparent colour is set.
  EXPECT_EQ(picture.TransparentColor, clNone);
  EXPECT_FALSE(picture.Bitmap().Transparent());
}

TEST(DecoderChunks, BackgroundReadsSamplesAtTheHeaderDepthBeforeAndAfterTheData) {
  struct Case {
    const char* name;
    int depth, colorType, samples;
    Bytes bkgd;
    TColor expected;
    bool use16BitOutput = false;
  };
  // Sixteen-bit samples keep their high byte, 2-bit grey 2 becomes 170, and a palette background
  // stays an index colour; each case runs with bKGD before and after the data.
  const Case cases[] = {
      {"8-bit RGB", 8, 2, 3, {0, 10, 0, 20, 0, 30}, RGBColor(10, 20, 30)},
      {"8-bit RGBA", 8, 6, 4, {0, 10, 0, 20, 0, 30}, RGBColor(10, 20, 30)},
      {"8-bit RGB as 5-6-5", 8, 2, 3, {0, 10, 0, 20, 0, 30}, RGBColor(10, 20, 30), true},
      {"16-bit RGB", 16, 2, 3, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, RGBColor(0x12, 0x56, 0x9A)},
      {"16-bit RGBA", 16, 6, 4, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, RGBColor(0x12, 0x56, 0x9A)},
      {"8-bit grey", 8, 0, 1, {0, 77}, RGBColor(77, 77, 77)},
      {"16-bit grey", 16, 0, 1, {0xAB, 0xCD}, RGBColor(0xAB, 0xAB, 0xAB)},
      {"2-bit grey", 2, 0, 1, {0, 2}, RGBColor(170, 170, 170)},
      {"8-bit grey with alpha", 8, 4, 2, {0, 77}, RGBColor(77, 77, 77)},
      {"4-bit palette", 4, 3, 1, {1}, PaletteIndexColor(1)},
  };
  for (const Case& c : cases) {
    for (const bool afterData : {false, true}) {
      PngBuilder b;
      b.Header(1, 1, c.depth, c.colorType);
      // The 5-6-5 case adds sBIT and turns on 16-bit output, yet the background must still come
      // out at the header depth.
      if (c.use16BitOutput) b.Chunk("sBIT", Bytes{5, 6, 5});
      if (c.colorType == 3) b.Chunk("PLTE", kTwoColours);
      if (!afterData) b.Chunk("bKGD", c.bkgd);
      b.ImageData(ZeroRows(1, 1, c.depth * c.samples));
      if (afterData) b.Chunk("bKGD", c.bkgd);
      TDUVOZA picture;
      picture.Use16BitOutput = c.use16BitOutput;
      test::Decode(b.End().bytes, picture);
      EXPECT_EQ(picture.BackgroundColor, c.expected) << c.name << (afterData ? " after the data" : " before the data");
    }
  }
}

TEST(DecoderChunks, PrivateChunkAsksForTheKeyAndTheRowHookSeesEveryRow) {
  const Bytes marker{'R', 'U', 'R', '3', 1, 0};
  const Bytes file = PngBuilder()
                         .Header(2, 3, 8, 0)
                         .Chunk("tpNG", marker)
                         // The middle row is filtered Up against the row before the hook.
                         .ImageData(Bytes{0, 1, 2, 2, 0, 0, 0, 5, 6})
                         .End()
                         .bytes;
  TDUVOZA picture;
  picture.KeyText = "preset";
  std::string asked;
  // The handler gets the preset KeyText to read and sets the key that every row hook then
  // receives.
  picture.OnKeyRequest = [&](TDUVOZAReadStream&, std::string& key) {
    asked = key;
    key = "secret";
  };
  std::vector<int> rows;
  picture.OnDecodeRow = [&](TDUVOZAReadStream&, std::uint8_t* row, int count, int index, const std::string& key) {
    EXPECT_EQ(key, "secret");
    EXPECT_EQ(count, 2);
    rows.push_back(index);
    // Flips the top bit of each row's first byte after the row is unfiltered.
    row[0] ^= 0x80;
  };
  test::Decode(file, picture);
  EXPECT_EQ(asked, "preset");
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[0], 0x81);
  // Row 1 rebuilds from row 0's unhooked byte 1 and then becomes 0x81; unfiltering against the
  // hooked 0x81 would have given 0x01.
  EXPECT_EQ(picture.Bitmap().ScanLine(1)[0], 0x81);
  // Row 2 holds 5, and 5 with the top bit flipped is 0x85.
  EXPECT_EQ(picture.Bitmap().ScanLine(2)[0], 0x85);

  // Without the private chunk the key stays empty and the hook is not called.
  TDUVOZA plain;
  plain.KeyText = "preset";
  bool called = false;
  // Without the private chunk the row hook must never be called, even with a KeyText set.
  plain.OnDecodeRow = [&](TDUVOZAReadStream&, std::uint8_t*, int, int, const std::string&) { called = true; };
  test::Decode(PngBuilder().Header(2, 1, 8, 0).ImageData(RawRows({{1, 2}})).End().bytes, plain);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace talvo
