// Hostile files cost next to nothing: a PNG or BMP file of a few bytes that
// claims 30000 x 30000 pixels ends with its message (or as an empty picture)
// while the reading process grows by only a few MiB (each such load runs in a
// child process, this test program started again for that one load, whose
// peak memory is measured around it), and chunk lengths that run past the end
// of the file end the read cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/io/ExecutablePath.h"
#include "platform/io/Utf8Path.h"
#include "png/PngMessages.h"
#include "support/BmpFiles.h"
#include "support/PeakMemory.h"
#include "support/RunProgram.h"
#include "support/TestSupport.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::PngBuilder;

// Growth of the peak memory that still counts as "small".
constexpr long kPeakGrowthLimitKiB = 64 * 1024;

// What starts this program as the child process of one measurement: the test
// that runs a load there, and the variables naming the load and the folder
// that holds the file to load ("input") and receives the child's report
// ("report").
constexpr const char* kChildTest = "ReadLimitsChild.Run";
constexpr const char* kLoadVariable = "TALVO_TEST_READ_LIMITS_LOAD";
constexpr const char* kFolderVariable = "TALVO_TEST_READ_LIMITS_FOLDER";

void LoadPng(const Bytes& file) {
  TDUVOZA picture;
  test::Decode(file, picture);
}

void LoadBmp(const Bytes& file) {
  TMemoryStream stream(file);
  TBitmap bitmap;
  ReadBmp(stream, bitmap);
}

// A BMP file of the size claimed, a black colour table of every index the
// depth allows and pixelBytes zero bytes of pixel data.
Bytes BmpHeader(int width, int height, int bits, std::uint32_t compression, std::size_t pixelBytes) {
  const std::vector<TColor> table(bits <= 8 ? std::size_t{1} << bits : 0, RGBColor(0, 0, 0));
  return test::BmpFile(width, height, bits, compression, table, Bytes(pixelBytes, 0));
}

// What the child processes load: the hostile files, each with the message it
// ends with ("" for a load that ends with an empty picture), and a real
// picture, whose 16 000 000-byte bitmap from a file of about 16 KB shows that
// the measurement sees what a load allocates. The parent makes the file, so
// that nothing but the load raises the child's peak.
struct MeasuredLoad {
  std::string what;
  std::function<Bytes()> file;
  void (*load)(const Bytes& file);
  std::string message;
  bool hostile = true;
};

// A run of 255 zero indices then the end of the bitmap.
Bytes ShortRle() {
  Bytes rle = BmpHeader(30000, 30000, 8, bmp::kBiRle8, 4);
  const Bytes rleData{255, 0, 0, 1};
  std::copy(rleData.begin(), rleData.end(), rle.end() - 4);
  return rle;
}

const std::vector<MeasuredLoad>& MeasuredLoads() {
  static const std::vector<MeasuredLoad> loads = {
      {"PNG, grey 8-bit, 64 bytes of image data",
       [] { return PngBuilder().Header(30000, 30000, 8, 0).Chunk("IDAT", Bytes(64, 0x78)).End().bytes; }, LoadPng,
       messages::kPngReadImageError},
      {"PNG, grey 1-bit, a real deflate stream of the first zero rows",
       [] { return PngBuilder().Header(30000, 30000, 1, 0).ImageData(Bytes(300000, 0)).End().bytes; }, LoadPng,
       messages::kPngReadImageError},
      {"PNG, RGBA 16-bit", [] { return PngBuilder().Header(30000, 30000, 16, 6).ImageData(Bytes(8)).End().bytes; },
       LoadPng, messages::kPngImageTooLarge},
      {"PNG, palette 1-bit, interlaced",
       [] {
         return PngBuilder().Header(30000, 30000, 1, 3, 1).Chunk("PLTE", Bytes(6, 9)).ImageData(Bytes(8)).End().bytes;
       },
       LoadPng, messages::kPngReadImageError},
      {"PNG, header only", [] { return PngBuilder().Header(30000, 30000, 8, 2).End().bytes; }, LoadPng, ""},
      {"BMP, 24-bit without pixels", [] { return BmpHeader(30000, 30000, 24, bmp::kBiRgb, 0); }, LoadBmp,
       bmp::kTruncated},
      {"BMP, 8-bit RLE of four bytes", ShortRle, LoadBmp, bmp::kRleTooShort},
      {"PNG, grey 8-bit, 4000 x 4000",
       [] { return PngBuilder().Header(4000, 4000, 8, 0).ImageData(Bytes(4000 * 4001, 0)).End().bytes; }, LoadPng, "",
       false},
  };
  return loads;
}

// Runs the load in a child process. Returns the message it ends with ("" when
// it succeeds) and sets growthKiB to how far the child's peak memory rose
// above its use when the load began; growthKiB is -1 when that could not be
// measured.
std::string LoadInChild(const MeasuredLoad& load, long& growthKiB) {
  const test::ScratchDir dir;
  test::WriteWholeFile(dir / "input", load.file());
  const test::ProgramRun run =
      test::RunProgram(PathFromUtf8(ExecutablePath()), {std::string("--gtest_filter=") + kChildTest},
                       {{kLoadVariable, load.what}, {kFolderVariable, Utf8FromPath(dir.Path())}});
  if (run.Status != 0 || !std::filesystem::exists(dir / "report"))
    throw std::runtime_error("the child process failed: " + run.Output + run.Errors);
  const Bytes bytes = test::ReadWholeFile(dir / "report");
  const std::string text(bytes.begin(), bytes.end());
  const auto newline = text.find('\n');
  growthKiB = std::stol(text.substr(0, newline));
  return text.substr(newline + 1);
}

// The child's side; skipped unless this program was started for a load.
TEST(ReadLimitsChild, Run) {
  const char* what = std::getenv(kLoadVariable);
  const char* folder = std::getenv(kFolderVariable);
  if (what == nullptr || folder == nullptr) GTEST_SKIP() << "runs only in the child process of a measurement";
  const auto& loads = MeasuredLoads();
  const auto load = std::find_if(loads.begin(), loads.end(), [&](const MeasuredLoad& l) { return l.what == what; });
  ASSERT_NE(load, loads.end()) << what;
  const Bytes file = test::ReadWholeFile(PathFromUtf8(folder) / "input");
  std::string message;
  const test::PeakMemoryGrowth growth;
  try {
    load->load(file);
  } catch (const std::exception& e) {
    message = e.what();
  }
  const std::string text = std::to_string(growth.KiB()) + "\n" + message;
  test::WriteWholeFile(PathFromUtf8(folder) / "report", Bytes(text.begin(), text.end()));
}

TEST(ReadLimits, ThirtyThousandSquaredClaimsInAFewBytesStaySmall) {
  for (const MeasuredLoad& c : MeasuredLoads()) {
    if (!c.hostile) continue;
    long growthKiB = -1;
    const std::string message = LoadInChild(c, growthKiB);
    EXPECT_EQ(message, c.message) << c.what;
    ASSERT_GE(growthKiB, 0) << "the peak memory could not be measured";
    EXPECT_LT(growthKiB, kPeakGrowthLimitKiB) << c.what;
    std::cout << "peak growth " << growthKiB << " KiB: " << c.what << '\n';
  }
}

TEST(ReadLimits, ChunkLengthsBeyondTheFileEndTheReadCleanly) {
  Bytes rows;
  for (int y = 0; y < 4; ++y) rows.insert(rows.end(), {0, 9, 9, 9, 9});
  const auto withLength = [](Bytes file, std::size_t lengthAt, std::uint32_t length) {
    const Bytes field = test::BE32(length);
    std::copy(field.begin(), field.end(), file.begin() + static_cast<std::ptrdiff_t>(lengthAt));
    return file;
  };
  // Signature (8) and header chunk (25) come first.
  constexpr std::size_t kFirstChunkAfterHeader = 33;
  const Bytes plain = PngBuilder().Header(4, 4, 8, 0).ImageData(rows).End().bytes;
  const Bytes commented = PngBuilder().Header(4, 4, 8, 0).Chunk("tEXt", Bytes{'a', 0, 'b'}).ImageData(rows).End().bytes;
  struct Case {
    const char* what;
    Bytes file;
    std::string message;  // "" for a load that ends quietly with an empty picture
  };
  const Case cases[] = {
      {"image data a few bytes longer than the file", withLength(plain, kFirstChunkAfterHeader, 1000),
       messages::kPngReadImageError},
      {"image data just under 2 GiB", withLength(plain, kFirstChunkAfterHeader, 0x7FFFFFF0u),
       messages::kPngReadImageError},
      {"image data of a length the format forbids", withLength(plain, kFirstChunkAfterHeader, 0x80000000u), ""},
      {"image data of length 2^32 - 1", withLength(plain, kFirstChunkAfterHeader, 0xFFFFFFFFu), ""},
      {"text before the image data running past the end", withLength(commented, kFirstChunkAfterHeader, 1 << 20), ""},
  };
  for (const Case& c : cases) {
    TDUVOZA picture;
    std::string message;
    try {
      test::Decode(c.file, picture);
    } catch (const EDUVOZA& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(picture.Empty()) << c.what;
    }
  }
}

TEST(ReadLimits, TheMeasurementSeesARealPicturesBitmap) {
  // So the small figures above are not an artefact of the measurement.
  const MeasuredLoad& real = MeasuredLoads().back();
  ASSERT_FALSE(real.hostile);
  long growthKiB = -1;
  EXPECT_EQ(LoadInChild(real, growthKiB), real.message);
  EXPECT_GT(growthKiB, 16000000 / 1024);
  std::cout << "peak growth " << growthKiB << " KiB: " << real.what << '\n';
}

}  // namespace
}  // namespace talvo
