/*
 * Checks EncodeJpeg by decoding its output with test::DecodeJpeg. Each pixel format must be
 * written in the colours the bitmap shows, and the source format must be left unchanged. A 24-bit
 * bitmap must encode to the same bytes as a 32-bit or copied one with the same pixels. Library
 * failures must surface as EInvalidGraphic, and a later encode must still work. Progress reports
 * must rise strictly and end at 100.
 */
#include <gtest/gtest.h>

#include "ImageDecoders.h"
#include "app/core/JpegEncoder.h"
#include "platform/Exceptions.h"

namespace talvo {
namespace {

// A bitmap of one colour in the given format (indexed formats take their
// palette's nearest entry).
std::unique_ptr<TBitmap> SolidBitmap(int width, int height, TColor colour, TPixelFormat format) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The bitmap is filled in 24-bit form, with bytes in blue, green, red order. The final
      // SetPixelFormat then leaves the colour each format can hold.
      std::uint8_t* p = bitmap->ScanLine(y) + 3 * x;
      p[0] = BlueOf(colour);
      p[1] = GreenOf(colour);
      p[2] = RedOf(colour);
    }
  bitmap->SetPixelFormat(format);
  return bitmap;
}

TEST(JpegEncoderTest, EveryPixelFormatIsWrittenInItsOwnColours) {
  const TColor colour = RGBColor(200, 120, 40);
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                              TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    const auto bitmap = SolidBitmap(33, 17, colour, format);
    // The expectation is read back from the converted bitmap, since the 1-, 4-, 8-, 15- and 16-bit
    // formats may not hold 200,120,40 exactly.
    const TColor expected = bitmap->Pixel(0, 0);
    const test::DecodedJpeg jpeg = test::DecodeJpeg(EncodeJpeg(*bitmap, 100));
    ASSERT_EQ(jpeg.width, 33);
    ASSERT_EQ(jpeg.height, 17);
    // The centre pixel of the 33 by 17 picture is compared with a tolerance of 3 per channel at
    // quality 100.
    const TColor got = jpeg.At(16, 8);
    EXPECT_NEAR(RedOf(got), RedOf(expected), 3) << static_cast<int>(format);
    EXPECT_NEAR(GreenOf(got), GreenOf(expected), 3) << static_cast<int>(format);
    EXPECT_NEAR(BlueOf(got), BlueOf(expected), 3) << static_cast<int>(format);
    EXPECT_EQ(bitmap->PixelFormat(), format) << "the source bitmap must stay as it was";
  }
}

TEST(JpegEncoderTest, A24BitBitmapReadInPlaceGivesTheBytesOfAConvertedCopy) {
  // A 24-bit bitmap is encoded from its own rows, a 32-bit one through a
  // 24-bit copy: the same pixels must give the same file, byte for byte.
  TBitmap direct;
  direct.SetPixelFormat(TPixelFormat::pf24bit);
  direct.SetSize(61, 29);
  for (int y = 0; y < direct.Height(); ++y)
    for (int i = 0; i < 3 * direct.Width(); ++i) direct.ScanLine(y)[i] = static_cast<std::uint8_t>(i * 7 + y * 13);
  TBitmap wide;
  wide.Assign(direct);
  wide.SetPixelFormat(TPixelFormat::pf32bit);
  const std::vector<std::uint8_t> bytes = EncodeJpeg(direct, 90);
  EXPECT_EQ(bytes, EncodeJpeg(wide, 90));
  EXPECT_EQ(bytes, EncodeJpeg(*direct.CopyAs24Bit(), 90));
}

TEST(JpegEncoderTest, LibraryErrorsBecomeExceptionsAndLeaveNoState) {
  TBitmap empty;
  EXPECT_THROW(EncodeJpeg(empty, 100), EInvalidGraphic);
  // Wider than JPEG allows: libjpeg itself refuses.
  EXPECT_THROW(EncodeJpeg(*SolidBitmap(70000, 1, 0, TPixelFormat::pf24bit), 100), EInvalidGraphic);
  // After both failed calls, an ordinary encode still yields a decodable 8-pixel-wide file.
  EXPECT_EQ(test::DecodeJpeg(EncodeJpeg(*SolidBitmap(8, 8, 0, TPixelFormat::pf24bit), 50)).width, 8);
}

TEST(JpegEncoderTest, ProgressRisesToOneHundred) {
  std::vector<int> seen;
  EncodeJpeg(*SolidBitmap(16, 40, 0, TPixelFormat::pf24bit), 75, [&](int percent) { seen.push_back(percent); });
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // With is_sorted, no equal neighbours means the percentages rise strictly.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no percentage twice";
  EXPECT_EQ(seen.back(), 100);
}

}  // namespace
}  // namespace talvo
