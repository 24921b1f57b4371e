// Hostile files cost next to nothing: a PNG or BMP file of a few bytes that
// claims 30000 x 30000 pixels ends with its message (or as an empty picture)
// while the reading process grows by only a few MiB (each such load runs in a
// child process whose peak resident set is measured around it), and chunk
// lengths that run past the end of the file end the read cleanly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "png/PngMessages.h"
#include "support/BmpFiles.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::PngBuilder;

// Growth of the peak resident set that still counts as "small".
constexpr long kPeakGrowthLimitKiB = 64 * 1024;

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Runs load in a child process. Returns the message it ends with ("" when it
// succeeds) and sets growthKiB to how far the child's peak resident set rose
// above its size when the load began; growthKiB is -1 when that could not be
// measured.
std::string LoadInChild(const std::function<void()>& load, long& growthKiB) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // Writing 5 resets the peak to the current resident set.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = PeakResidentKiB();
    std::string message;
    try {
      load();
    } catch (const std::exception& e) {
      message = e.what();
    }
    const long after = PeakResidentKiB();
    const std::string report = std::to_string(before < 0 || after < 0 ? -1 : after - before) + "\n" + message;
    const ssize_t written = ::write(pipeEnds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child process failed");
  const auto newline = report.find('\n');
  growthKiB = std::stol(report.substr(0, newline));
  return report.substr(newline + 1);
}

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

TEST(ReadLimits, ThirtyThousandSquaredClaimsInAFewBytesStaySmall) {
  // A run of 255 zero indices then the end of the bitmap.
  Bytes rle = BmpHeader(30000, 30000, 8, bmp::kBiRle8, 4);
  const Bytes rleData{255, 0, 0, 1};
  std::copy(rleData.begin(), rleData.end(), rle.end() - 4);
  struct Case {
    const char* what;
    std::function<void()> load;
    std::string message;  // "" for a load that ends with an empty picture
  };
  const Case cases[] = {
      {"PNG, grey 8-bit, 64 bytes of image data",
       [] { LoadPng(PngBuilder().Header(30000, 30000, 8, 0).Chunk("IDAT", Bytes(64, 0x78)).End().bytes); },
       messages::kPngReadImageError},
      {"PNG, grey 1-bit, a real deflate stream of the first zero rows",
       [] { LoadPng(PngBuilder().Header(30000, 30000, 1, 0).ImageData(Bytes(300000, 0)).End().bytes); },
       messages::kPngReadImageError},
      {"PNG, RGBA 16-bit", [] { LoadPng(PngBuilder().Header(30000, 30000, 16, 6).ImageData(Bytes(8)).End().bytes); },
       messages::kPngImageTooLarge},
      {"PNG, palette 1-bit, interlaced",
       [] {
         LoadPng(PngBuilder().Header(30000, 30000, 1, 3, 1).Chunk("PLTE", Bytes(6, 9)).ImageData(Bytes(8)).End().bytes);
       },
       messages::kPngReadImageError},
      {"PNG, header only", [] { LoadPng(PngBuilder().Header(30000, 30000, 8, 2).End().bytes); }, ""},
      {"BMP, 24-bit without pixels", [] { LoadBmp(BmpHeader(30000, 30000, 24, bmp::kBiRgb, 0)); }, bmp::kTruncated},
      {"BMP, 8-bit RLE of four bytes", [rle] { LoadBmp(rle); }, bmp::kRleTooShort},
  };
  for (const Case& c : cases) {
    long growthKiB = -1;
    const std::string message = LoadInChild(c.load, growthKiB);
    EXPECT_EQ(message, c.message) << c.what;
    ASSERT_GE(growthKiB, 0) << "the peak resident set could not be measured";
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
  // 4000 x 4000 grey: a 16 000 000-byte bitmap from a file of about 16 KB, so
  // the small figures above are not an artefact of the measurement.
  const Bytes file = PngBuilder().Header(4000, 4000, 8, 0).ImageData(Bytes(4000 * 4001, 0)).End().bytes;
  long growthKiB = -1;
  EXPECT_EQ(LoadInChild([&] { LoadPng(file); }, growthKiB), "");
  EXPECT_GT(growthKiB, 16000000 / 1024);
  std::cout << "peak growth " << growthKiB << " KiB: PNG, grey 8-bit, 4000 x 4000\n";
}

}  // namespace
}  // namespace talvo
