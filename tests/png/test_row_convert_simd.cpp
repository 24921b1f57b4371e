// The RGB and RGBA row converters (and the encoder's BGR rows) take a SIMD
// path for most of a row: compare them with a plain transcription on random
// rows of every length up to a few SIMD steps, and check that nothing past
// the row's pixels is written.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "png/read/RowConvert.h"
#include "png/write/RowConvert.h"

namespace talvo {
namespace {

using Row = std::vector<std::uint8_t>;
constexpr std::uint8_t kCanary = 0xA5;
constexpr std::size_t kSlack = 32;

TEST(RowConvertSimd, RgbAndRgbaRowsMatchAPlainConversion) {
  std::mt19937 random(99);
  std::vector<int> lengths;
  for (int n = 0; n <= 40; ++n) lengths.push_back(n);
  lengths.push_back(1001);
  for (const int pixels : lengths) {
    for (const bool withAlpha : {false, true}) {
      const int channels = withAlpha ? 4 : 3;
      Row src(static_cast<std::size_t>(pixels * channels));
      for (auto& v : src) v = static_cast<std::uint8_t>(random());
      Row out(static_cast<std::size_t>(3 * pixels) + kSlack, kCanary);
      Row alpha(static_cast<std::size_t>(pixels) + kSlack, kCanary);
      Row expectedOut = out, expectedAlpha = alpha;
      for (int x = 0; x < pixels; ++x) {
        const std::uint8_t* p = src.data() + x * channels;
        expectedOut[3 * x] = p[2];
        expectedOut[3 * x + 1] = p[1];
        expectedOut[3 * x + 2] = p[0];
        if (withAlpha) expectedAlpha[x] = static_cast<std::uint8_t>(255 - p[3]);
      }
      const std::uint8_t* result = withAlpha ? ConvertRGBA8(src.data(), pixels, out.data(), alpha.data())
                                             : ConvertRGB8(src.data(), pixels, out.data(), alpha.data());
      EXPECT_EQ(result, out.data());
      EXPECT_EQ(out, expectedOut) << pixels << " pixels, alpha " << withAlpha;
      EXPECT_EQ(alpha, expectedAlpha) << pixels << " pixels, alpha " << withAlpha;
    }
  }
}

TEST(RowConvertSimd, EncoderBgrRowsBecomeRgbRows) {
  // The encoder's whole 24-bit rows take the same swap the other way.
  std::mt19937 random(98);
  for (int pixels = 0; pixels <= 1001; pixels += pixels < 40 ? 1 : 961) {
    Row bgr(static_cast<std::size_t>(3 * pixels));
    for (auto& v : bgr) v = static_cast<std::uint8_t>(random());
    Row out(bgr.size() + kSlack, kCanary);
    Row expected = out;
    for (int x = 0; x < pixels; ++x)
      for (int k = 0; k < 3; ++k) expected[3 * x + k] = bgr[3 * x + 2 - k];
    TRowConversion conversion;
    conversion.Count = pixels;
    ConvertRow(conversion, bgr.data(), nullptr, out.data());
    EXPECT_EQ(out, expected) << pixels << " pixels";
  }
}

}  // namespace
}  // namespace talvo
