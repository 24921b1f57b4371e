// The chunk layout the encoder writes: order, conditions, contents, IDAT
// sizing, compression levels, stopping, the row hook and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Exceptions.h"
#include "png/PngError.h"
#include "test_write_support.h"

namespace talvo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// std::string keeps the embedded '\0', so tEXt keyword and text compare as one byte run.
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Spreads count grey levels evenly from 0 to 255 using i * 255 / (count - 1): with 12 entries,
// entry 1 is 23 and entry 11 is 255. The max keeps a count of 1 from dividing by zero.
TPalette GreyRamp(int count) {
  std::vector<TPaletteEntry> entries;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / std::max(1, count - 1));
    entries.push_back({v, v, v, 0});
  }
  return TPalette(entries);
}

// Only 8-bit pixels are folded modulo the entry count. The tests pass 2 entries for 1-bit and 16
// for 4-bit images, which every index already fits.
std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat format, int width, int height, int entries) {
  auto bitmap = RandomBitmap(format, width, height, 11);
  bitmap->SetPalette(GreyRamp(entries));
  if (format == TPixelFormat::pf8bit)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        bitmap->ScanLine(y)[x] = static_cast<std::uint8_t>(bitmap->ScanLine(y)[x] % entries);
  return bitmap;
}

TEST(EncoderChunks, EveryOptionalChunkInItsPlace) {
  auto bitmap = IndexedBitmap(TPixelFormat::pf8bit, 10, 6, 12);
  // Second 60 on a leap day is accepted and written as given, with the year as two big-endian
  // bytes (2024 is 0x07E8).
  const TPngTimeRecord time{2024, 2, 29, 23, 59, 60};
  const TPngChromaticity chroma{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  const TPngGifControl gif{0, 1, 0, 0};
  const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
    e.Metadata.ModifiedTime = time;
    e.Metadata.Chromaticity = chroma;
    e.Metadata.GifControl = gif;
    e.Metadata.Comment = "hello";
    // gAMA stores the gamma times 100000 as a big-endian integer.
    e.Metadata.Gamma = 0.45455;
    // One count per byte, lowest byte first in the chunk: 0x00070605 becomes sBIT {5, 6, 7}. The
    // top byte is the alpha count.
    e.Metadata.SignificantBits = 0x00070605;
    e.Metadata.BackgroundColor = PaletteIndexColor(3);
    // Index 5 gives a tRNS of six alphas: entries 0 to 4 opaque, entry 5 clear.
    e.Metadata.TransparentColor = PaletteIndexColor(5);
    // Unit 1 values are written unchanged: 3000 is 0x0BB8 and 4000 is 0x0FA0, followed by unit
    // byte 1.
    e.Metadata.PhysUnit = 1;
    e.Metadata.PhysX = 3000;
    e.Metadata.PhysY = 4000;
  });
  const auto chunks = ParseChunks(file);
  EXPECT_EQ(ChunkTypes(chunks),
            (std::vector<std::string>{"IHDR", "tIME", "tEXt", "tEXt", "tpNG", "gIFg", "gAMA", "cHRM", "sBIT", "PLTE",
                                      "bKGD", "tRNS", "pHYs", "IDAT", "IEND"}));
  for (const auto& c : chunks) EXPECT_TRUE(c.crcOk) << c.type;
  // Width 10, height 6, depth 8, colour type 3, then zero compression, filter and interlace.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 10, 0, 0, 0, 6, 8, 3, 0, 0, 0}));
  EXPECT_EQ(chunks[1].data, (Bytes{0x07, 0xE8, 2, 29, 23, 59, 60}));
  EXPECT_EQ(chunks[2].data, AsBytes(std::string("Comment") + '\0' + "hello"));
  // The encoder adds its own Software tEXt after the comment.
  EXPECT_EQ(chunks[3].data, AsBytes(std::string("Software") + '\0' + "DUVOZA ver 3.4"));
  // Four letters, then a flag byte that is 0 here. The hook case below shows it set to 1.
  EXPECT_EQ(chunks[4].data, (Bytes{'R', 'U', 'R', '3', 0, 0, 0, 0}));
  EXPECT_EQ(chunks[5].data, (Bytes{0, 1, 0, 0}));
  EXPECT_EQ(chunks[6].data, (Bytes{0, 0, 0xB1, 0x8F}));  // 45455
  // Eight big-endian 4-byte values in the order given: the first is 31270 and the last is 6000.
  EXPECT_EQ(chunks[7].data.size(), 32u);
  EXPECT_EQ(png::LoadBE32(&chunks[7].data[0]), 31270u);
  EXPECT_EQ(png::LoadBE32(&chunks[7].data[28]), 6000u);
  EXPECT_EQ(chunks[8].data, (Bytes{5, 6, 7}));
  // The 12-entry palette at 3 bytes each.
  EXPECT_EQ(chunks[9].data.size(), 36u);
  EXPECT_EQ(chunks[10].data, (Bytes{3}));
  EXPECT_EQ(chunks[11].data, (Bytes{255, 255, 255, 255, 255, 0}));
  EXPECT_EQ(chunks[12].data, (Bytes{0, 0, 0x0B, 0xB8, 0, 0, 0x0F, 0xA0, 1}));
  // An empty IEND: zero length, its type, and the fixed CRC of that type alone.
  EXPECT_EQ(Bytes(file.end() - 12, file.end()), (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  EXPECT_EQ(PngcheckComplaint(file), "");
}

// Each case sets one option that must not yield the named chunk, while IEND must still show the
// file was finished.
TEST(EncoderChunks, OptionalChunksAreLeftOutUnderTheirConditions) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 4, 4, 1);
  const auto mask = RandomMask(4, 4, 2);
  const TPngChromaticity noWhite{0, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  const TPngGifControl zeroGif{};
  struct Case {
    const char* name;
    std::function<void(TDUVOZAWriteStream&)> setup;
    const char* absent;
  };
  // Second 61, month 13, day 0, year 0, hour 24 and minute 60 are each out of range. Second 60
  // passes, as the first test shows.
  const TPngTimeRecord badTimes[] = {{2024, 1, 1, 0, 0, 61}, {2024, 13, 1, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
                                     {0, 1, 1, 0, 0, 0},     {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}};
  std::vector<Case> cases = {
      {"tiny gamma", [](TDUVOZAWriteStream& e) { e.Metadata.Gamma = 0.000001; }, "gAMA"},
      {"negative gamma", [](TDUVOZAWriteStream& e) { e.Metadata.Gamma = -1; }, "gAMA"},
      {"no stored time", [](TDUVOZAWriteStream&) {}, "tIME"},
      {"white point zero", [&](TDUVOZAWriteStream& e) { e.Metadata.Chromaticity = noWhite; }, "cHRM"},
      {"gif bytes zero", [&](TDUVOZAWriteStream& e) { e.Metadata.GifControl = zeroGif; }, "gIFg"},
      {"one phys value zero", [](TDUVOZAWriteStream& e) { e.Metadata.PhysX = 72; }, "pHYs"},
      {"per inch past 2^31 - 1 per metre",
       [](TDUVOZAWriteStream& e) {
         // Unit 2 is per inch and is turned into per metre with the fraction dropped. 54546085 per
         // inch is about 2147483661 per metre, past 2^31 - 1, so no pHYs is written.
         e.Metadata.PhysUnit = 2;
         e.Metadata.PhysX = 72;
         e.Metadata.PhysY = 54546085;
       },
       "pHYs"},
      {"largest per inch value",
       [](TDUVOZAWriteStream& e) {
         // 0x7FFFFFFF per inch overflows the per-metre range even further.
         e.Metadata.PhysUnit = 2;
         e.Metadata.PhysX = 0x7FFFFFFF;
         e.Metadata.PhysY = 0x7FFFFFFF;
       },
       "pHYs"},
      {"sBIT sign bit set", [](TDUVOZAWriteStream& e) { e.Metadata.SignificantBits = 0x80080808; }, "sBIT"},
      {"grey gets no sBIT",
       [](TDUVOZAWriteStream& e) {
         // Grey output takes no sBIT even with valid counts.
         e.Metadata.SignificantBits = 0x080808;
         e.Metadata.Grayscale = true;
       },
       "sBIT"},
      {"no PLTE for RGB", [](TDUVOZAWriteStream&) {}, "PLTE"},
      {"sBIT counts above 8", [](TDUVOZAWriteStream& e) { e.Metadata.SignificantBits = 0x00090808; }, "sBIT"},
      {"sBIT without an alpha count but with alpha output",
       [&](TDUVOZAWriteStream& e) {
         // The counts leave the alpha byte at 0 while the mask adds an alpha channel, so the chunk
         // is dropped.
         e.Metadata.SignificantBits = 0x00080808;
         e.AlphaBitmap = mask.get();
       },
       "sBIT"},
  };
  // Each lambda holds a reference into badTimes, which outlives the loop below.
  for (const auto& t : badTimes)
    cases.push_back({"bad time", [&t](TDUVOZAWriteStream& e) { e.Metadata.ModifiedTime = t; }, "tIME"});
  for (const Case& c : cases) {
    const auto chunks = ParseChunks(Encode(*bitmap, c.setup));
    EXPECT_EQ(FindChunk(chunks, c.absent), nullptr) << c.name;
    EXPECT_NE(FindChunk(chunks, "IEND"), nullptr) << c.name;
  }
}

TEST(EncoderChunks, ChunkContentsBySourceDepth) {
  struct Case {
    const char* name;
    TPixelFormat format;
    int entries;  // palette entries for indexed formats
    bool mask;
    std::function<void(TDUVOZAWriteStream&)> setup;
    const char* type;
    Bytes data;
  };
  // The source depth fixes sBIT (15-bit gives {5, 5, 5}, 16-bit gives {5, 6, 5}) whatever the
  // option says. Indexed colours pick the nearest entry: on the 16-step ramp (0, 17, 34, 51, 68,
  // ...), RGB(70, 70, 60) lands on entry 4. Near-white on 1-bit picks entry 1, so tRNS is {255,
  // 0}.
  const Case cases[] = {
      {"16-bit sBIT", TPixelFormat::pf16bit, 0, false, {}, "sBIT", {5, 6, 5}},
      {"16-bit sBIT with mask", TPixelFormat::pf16bit, 0, true, {}, "sBIT", {5, 6, 5, 8}},
      {"15-bit sBIT overrides the option",
       TPixelFormat::pf15bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.SignificantBits = 0x01020304; },
       "sBIT",
       {5, 5, 5}},
      {"24-bit sBIT with alpha byte",
       TPixelFormat::pf24bit,
       0,
       true,
       [](TDUVOZAWriteStream& e) { e.Metadata.SignificantBits = 0x08070605; },
       "sBIT",
       {5, 6, 7, 8}},
      {"one-character comment",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.Comment = "x"; },
       "tEXt",
       {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}},
      {"per inch 72",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) {
         // 72 and 96 per inch become 2834 (0x0B12) and 3779 (0x0EC3) per metre, with unit byte 1.
         e.Metadata.PhysUnit = 2;
         e.Metadata.PhysX = 72;
         e.Metadata.PhysY = 96;
       },
       "pHYs",
       {0, 0, 0x0B, 0x12, 0, 0, 0x0E, 0xC3, 1}},
      {"per inch at the top of the range",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) {
         // 54546084 per inch becomes 2147483622 (0x7FFFFFE6) per metre, the largest that fits; 1
         // per inch becomes 39.
         e.Metadata.PhysUnit = 2;
         e.Metadata.PhysX = 54546084;
         e.Metadata.PhysY = 1;
       },
       "pHYs",
       {0x7F, 0xFF, 0xFF, 0xE6, 0, 0, 0, 39, 1}},
      {"unknown unit",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) {
         // With no unit set, the values go out unchanged with unit byte 0.
         e.Metadata.PhysX = 5;
         e.Metadata.PhysY = 6;
       },
       "pHYs",
       {0, 0, 0, 5, 0, 0, 0, 6, 0}},
      {"RGB bKGD",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.BackgroundColor = RGBColor(1, 2, 3); },
       "bKGD",
       {0, 1, 0, 2, 0, 3}},
      {"RGB tRNS",
       TPixelFormat::pf32bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.TransparentColor = RGBColor(255, 0, 128); },
       "tRNS",
       {0, 255, 0, 0, 0, 128}},
      {"grey 24-bit bKGD",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) {
         // The colour is reduced to one grey level, 149 for pure green, and written as two bytes.
         e.Metadata.Grayscale = true;
         e.Metadata.BackgroundColor = RGBColor(0, 255, 0);
       },
       "bKGD",
       {0, 149}},
      {"grey 1-bit tRNS light",
       TPixelFormat::pf1bit,
       2,
       false,
       [](TDUVOZAWriteStream& e) {
         // At 1 bit, 128 counts as light (level 1) and 127 as dark (level 0), as the next case
         // shows.
         e.Metadata.Grayscale = true;
         e.Metadata.TransparentColor = RGBColor(128, 128, 128);
       },
       "tRNS",
       {0, 1}},
      {"grey 1-bit bKGD dark",
       TPixelFormat::pf1bit,
       2,
       false,
       [](TDUVOZAWriteStream& e) {
         e.Metadata.Grayscale = true;
         e.Metadata.BackgroundColor = RGBColor(127, 127, 127);
       },
       "bKGD",
       {0, 0}},
      {"grey 4-bit bKGD from palette index",
       TPixelFormat::pf4bit,
       16,
       false,
       [](TDUVOZAWriteStream& e) {
         // For grey output the palette index is written as the grey level itself.
         e.Metadata.Grayscale = true;
         e.Metadata.BackgroundColor = PaletteIndexColor(15);
       },
       "bKGD",
       {0, 15}},
      {"grey 8-bit tRNS from palette index",
       TPixelFormat::pf8bit,
       256,
       false,
       [](TDUVOZAWriteStream& e) {
         e.Metadata.Grayscale = true;
         e.Metadata.TransparentColor = PaletteIndexColor(100);
       },
       "tRNS",
       {0, 100}},
      {"indexed bKGD by nearest colour",
       TPixelFormat::pf4bit,
       16,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.BackgroundColor = RGBColor(70, 70, 60); },
       "bKGD",
       {4}},
      {"indexed tRNS by nearest colour",
       TPixelFormat::pf1bit,
       2,
       false,
       [](TDUVOZAWriteStream& e) { e.Metadata.TransparentColor = RGBColor(250, 250, 250); },
       "tRNS",
       {255, 0}},
      {"1-bit PLTE", TPixelFormat::pf1bit, 2, false, {}, "PLTE", {0, 0, 0, 255, 255, 255}},
      {"hook and key mark tpNG",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) {
         // The flag byte becomes 1 only when both a key and a row hook are set; a key alone leaves
         // it 0.
         e.KeyText = "k";
         e.OnEncodeRow = [](TDUVOZAWriteStream&, std::uint8_t*, int, int, const std::string&) {};
       },
       "tpNG",
       {'R', 'U', 'R', '3', 1, 0, 0, 0}},
      {"key alone does not",
       TPixelFormat::pf24bit,
       0,
       false,
       [](TDUVOZAWriteStream& e) { e.KeyText = "k"; },
       "tpNG",
       {'R', 'U', 'R', '3', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Formats with palette entries get the grey ramp, the others random pixels.
    auto bitmap = c.entries > 0 ? IndexedBitmap(c.format, 5, 5, c.entries) : RandomBitmap(c.format, 5, 5, 2);
    const auto mask = RandomMask(5, 5, 3);
    const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
      if (c.mask) e.AlphaBitmap = mask.get();
      if (c.setup) c.setup(e);
    });
    const auto chunks = ParseChunks(file);
    const PngChunk* chunk = FindChunk(chunks, c.type);
    ASSERT_NE(chunk, nullptr) << c.name;
    EXPECT_EQ(chunk->data, c.data) << c.name;
    EXPECT_EQ(PngcheckComplaint(file), "") << c.name;
  }
}

// Index 9 and index 200 both lie past the 6-entry palette, so both chunks are left out.
TEST(EncoderChunks, TransparencyAndBackgroundNeverPointPastThePalette) {
  auto bitmap = IndexedBitmap(TPixelFormat::pf8bit, 4, 4, 6);
  const auto file = Encode(*bitmap, [](TDUVOZAWriteStream& e) {
    e.Metadata.TransparentColor = PaletteIndexColor(9);
    e.Metadata.BackgroundColor = PaletteIndexColor(200);
  });
  const auto chunks = ParseChunks(file);
  EXPECT_EQ(FindChunk(chunks, "tRNS"), nullptr);
  EXPECT_EQ(FindChunk(chunks, "bKGD"), nullptr);
  EXPECT_EQ(PngcheckComplaint(file), "");
}

// A 1-bit image writes only its first 2 palette entries, 6 bytes, though 256 are set.
TEST(EncoderChunks, PaletteEntriesBeyondTheDepthAreNotWritten) {
  auto bitmap = RandomBitmap(TPixelFormat::pf1bit, 9, 2, 5);
  bitmap->SetPalette(GreyRamp(256));
  const auto file = Encode(*bitmap);
  EXPECT_EQ(ChunkOf(ParseChunks(file), "PLTE").data.size(), 6u);
  EXPECT_EQ(PngcheckComplaint(file), "");
}

// With a mask adding alpha, a single transparent colour is not written.
TEST(EncoderChunks, TransparentColourIsDroppedWithAlphaOutput) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 3, 3, 2);
  const auto mask = RandomMask(3, 3, 4);
  const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
    e.AlphaBitmap = mask.get();
    e.Metadata.TransparentColor = RGBColor(1, 2, 3);
  });
  EXPECT_EQ(FindChunk(ParseChunks(file), "tRNS"), nullptr);
}

// Masks of the wrong height, of a non-mask format, empty, or the image itself all leave the colour
// type at plain RGB.
TEST(EncoderChunks, UnusableMasksAreIgnored) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 6, 4, 2);
  const auto wrongSize = RandomMask(6, 5, 1);
  auto wrongFormat = RandomBitmap(TPixelFormat::pf24bit, 6, 4, 3);
  const TBitmap empty;
  for (const TBitmap* mask :
       {static_cast<const TBitmap*>(wrongSize.get()), static_cast<const TBitmap*>(wrongFormat.get()), &empty,
        static_cast<const TBitmap*>(bitmap.get())}) {
    const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) { e.AlphaBitmap = mask; });
    EXPECT_EQ(ChunkOf(ParseChunks(file), "IHDR").data[9], png::kColorTypeRGB);
  }
}

// Each stored row is 1 filter byte plus 900 pixel bytes, so 120 rows make 108120 bytes. That is
// more than one 100000-byte chunk.
TEST(EncoderIdat, ChunksCarryExactlyIDATSizeBytesButTheLast) {
  // 120 rows of 901 bytes stored: several chunks even at the largest size,
  // whose 100000-byte blocks bypass the stream buffer.
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 300, 120, 8);
  for (const int size : {256, 1000, 100000}) {
    const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
      e.SetIDATSize(size);
      // Level 0 stores the data, so chunk sizes do not depend on how well it compresses.
      e.CompressionLevel = 0;
    });
    const auto chunks = ParseChunks(file);
    std::vector<std::size_t> sizes;
    for (const auto& c : chunks)
      if (c.type == "IDAT") sizes.push_back(c.data.size());
    ASSERT_GE(sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], static_cast<std::size_t>(size));
    // Only the last chunk may be short, but it is never empty.
    EXPECT_GE(sizes.back(), 1u);
    EXPECT_LE(sizes.back(), static_cast<std::size_t>(size));
    EXPECT_EQ(Inflate(JoinedIdat(chunks)).size(), 120u * (300 * 3 + 1));
    EXPECT_EQ(PngcheckComplaint(file), "");
  }
}

// Each refused size raises the same message and leaves the 4096 set before.
TEST(EncoderIdat, SizesOutside256To100000AreRefusedAndTheOldSizeKept) {
  TDUVOZAWriteStream encoder;
  encoder.SetIDATSize(4096);
  for (const int size : {255, 100001, 0, -1}) {
    try {
      encoder.SetIDATSize(size);
      ADD_FAILURE() << size << " accepted";
    } catch (const EDUVOZA& e) {
      EXPECT_STREQ(e.what(), "Write PNG Param: Err IDAT Size(min:256  max:100000)");
    }
    EXPECT_EQ(encoder.IDATSize(), 4096);
  }
}

TEST(EncoderCompression, LevelZeroStoresAndOutOfRangeLevelsActAsSix) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 50, 30, 3);
  // Every other row is made constant so that level 1 has something to shrink.
  for (int y = 0; y < 30; y += 2) std::memset(bitmap->ScanLine(y), 0x40, 150);  // compressible rows
  auto levelFile = [&](int level) {
    return Encode(*bitmap, [level](TDUVOZAWriteStream& e) { e.CompressionLevel = level; });
  };
  const auto stored = JoinedIdat(ParseChunks(levelFile(0)));
  ASSERT_GT(stored.size(), 2u);
  EXPECT_TRUE(OnlyStoredBlocks(stored));
  EXPECT_FALSE(OnlyStoredBlocks(JoinedIdat(ParseChunks(levelFile(1)))));
  // Stored blocks add their own headers to the 30 rows of 151 bytes (50 pixels times 3 plus the
  // filter byte).
  EXPECT_GT(stored.size(), 30u * 151);
  const auto six = levelFile(6);
  EXPECT_EQ(levelFile(-1), six);
  EXPECT_EQ(levelFile(10), six);
  EXPECT_NE(levelFile(1), six);
  const auto raw = Inflate(stored);
  // Every level must inflate to the same filtered rows.
  for (const int level : {1, 6, 9}) EXPECT_EQ(Inflate(JoinedIdat(ParseChunks(levelFile(level)))), raw) << level;
}

// Asks to stop once the reported percent reaches stopAt.
class StoppingEncoder : public TDUVOZAWriteStream {
 public:
  // A stopAt above 100 never stops and only records the reports.
  explicit StoppingEncoder(int stopAt) : stopAt_(stopAt) {}
  std::vector<int> reports;

 protected:
  // Returning true asks the encoder to stop. The final 100 never does, so a finished file is not
  // cut short.
  bool DoProgress(std::int32_t percent) override {
    reports.push_back(percent);
    return percent >= stopAt_ && percent < 100;
  }

 private:
  int stopAt_;
};

TEST(EncoderStop, AStopRequestEndsTheFileWithoutIENDAndRaisesNothing) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 10, 40, 3);
  {
    // The chunk stage ends at 29, so stopping there leaves the header chunks and no image data.
    StoppingEncoder encoder(29);
    TMemoryStream out;
    encoder.WriteToStream(*bitmap, out);
    const auto types = ChunkTypes(ParseChunks(out.Bytes()));
    EXPECT_EQ(types.back(), "tpNG");  // the header chunks are complete
    EXPECT_EQ(std::count(types.begin(), types.end(), "IDAT"), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), "IEND"), 0);
  }
  {
    // Stopped mid-image: full IDAT buffers already handed out stay, nothing
    // more is written, and the file still ends on a chunk boundary.
    auto wide = RandomBitmap(TPixelFormat::pf24bit, 2000, 40, 3);
    StoppingEncoder encoder(50);
    encoder.SetIDATSize(256);
    encoder.CompressionLevel = 0;
    TMemoryStream out;
    encoder.WriteToStream(*wide, out);
    const auto chunks = ParseChunks(out.Bytes());
    EXPECT_EQ(FindChunk(chunks, "IEND"), nullptr);
    // 8 signature bytes, then 12 bytes of length, type and CRC per chunk plus its data. The sum
    // must equal the file size, so no partial chunk is left.
    std::size_t parsed = 8;
    int idats = 0;
    for (const auto& c : chunks) {
      parsed += 12 + c.data.size();
      if (c.type == "IDAT") {
        ++idats;
        EXPECT_EQ(c.data.size(), 256u);
      }
    }
    EXPECT_GE(idats, 1);
    EXPECT_EQ(parsed, out.Bytes().size());
  }
}

// After 0 at the start and 29 after the chunks, the rows stage fills up to 99, and 100 follows
// once the file is done. A 3-row image reports each row: 52, 75, 99.
TEST(EncoderProgress, ReportsEveryFourthRowAndEveryRowOfLowImages) {
  for (const auto& [height, expected] : {std::pair{12, std::vector<int>{0, 29, 40, 64, 87, 100}},
                                         std::pair{3, std::vector<int>{0, 29, 52, 75, 99, 100}}}) {
    auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 3, height, 1);
    StoppingEncoder encoder(1000);
    TMemoryStream out;
    encoder.WriteToStream(*bitmap, out);
    EXPECT_EQ(encoder.reports, expected) << height;
  }
}

TEST(EncoderRowHook, SeesEveryRowBeforeFilteringAndMayChangeIt) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 5, 9, 4);
  std::vector<int> indices;
  std::vector<int> counts;
  const auto file = Encode(*bitmap, [&](TDUVOZAWriteStream& e) {
    e.Interlace = 1;
    e.KeyText = "secret";
    e.OnEncodeRow = [&](TDUVOZAWriteStream&, std::uint8_t* row, int count, int index, const std::string& key) {
      EXPECT_EQ(key, "secret");
      indices.push_back(index);
      counts.push_back(count);
      for (int i = 0; i < count; ++i) row[i] = 0x5A;
    };
  });
  // FilterTypes has one entry per row written across all seven passes, so the hook's indices must
  // run from 0 through that count without a gap.
  std::vector<int> expectedIndices(static_cast<std::size_t>(FilterTypes(ParseChunks(file)).size()));
  for (std::size_t i = 0; i < expectedIndices.size(); ++i) expectedIndices[i] = static_cast<int>(i);
  EXPECT_EQ(indices, expectedIndices);
  EXPECT_EQ(counts.front(), 3);  // pass 1 of a 5-pixel row: 1 pixel
  const DecodedPng decoded = DecodeWithLibpng(file);
  ASSERT_EQ(decoded.error, "");
  // The hook set every byte of every row, so each decoded pixel's first channel is 0x5A.
  for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) EXPECT_EQ(decoded.rgba[i], 0x5A);
}

// A target whose writes fail after `allowed` bytes.
class FailingStream : public TMemoryStream {
 public:
  // Write reports 0 bytes once the total would pass allowed, so the encoder sees a short write.
  explicit FailingStream(std::int64_t allowed) : allowed_(allowed) {}
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (Size() + count > allowed_) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  std::int64_t allowed_;
};

TEST(EncoderFailures, StreamErrorsPassUnchangedAndEmptyBitmapsAreRefused) {
  auto bitmap = RandomBitmap(TPixelFormat::pf24bit, 300, 300, 6);
  // An allowance of 0 fails on the signature; the larger ones fail later in the file. Each failure
  // must surface as EWriteError.
  for (const std::int64_t allowed : {0, 100, 70000}) {
    TDUVOZAWriteStream encoder;
    encoder.SetIDATSize(256);
    FailingStream out(allowed);
    EXPECT_THROW(encoder.WriteToStream(*bitmap, out), EWriteError) << allowed;
  }
  // An empty bitmap is refused before anything reaches the stream.
  TBitmap empty;
  TDUVOZAWriteStream encoder;
  TMemoryStream out;
  try {
    encoder.WriteToStream(empty, out);
    ADD_FAILURE() << "an empty bitmap was written";
  } catch (const EDUVOZA& e) {
    EXPECT_STREQ(e.what(), "Write Image (PNG): Empty Image");
  }
  EXPECT_EQ(out.Size(), 0);
}

}  // namespace
}  // namespace talvo::test
