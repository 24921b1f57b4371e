// The PNG picture's copy of the stamped bitmap shares its pixels through the
// whole encoding, and the file still decodes to the bitmap's pixels.
#include <gtest/gtest.h>

#include "ImageDecoders.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "png/PngPicture.h"

namespace talvo {
namespace {

// The gradient is filled through 3-byte scanlines and only then converted, so every format starts
// from the same values. For x = 10, y = 3 the bytes are 40, 24 and 13; at 40×24 the largest, 184,
// still fits a byte.
void FillGradient(TBitmap& bitmap, TPixelFormat format, int width, int height) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
      pixel[0] = static_cast<std::uint8_t>(4 * x);
      pixel[1] = static_cast<std::uint8_t>(8 * y);
      pixel[2] = static_cast<std::uint8_t>(x + y);
    }
  bitmap.SetPixelFormat(format);
}

TEST(SaveSharesPixels, PngEncodingKeepsThePicturesCopyShared) {
  for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pf8bit}) {
    for (const std::uint8_t interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << " interlace " << int{interlace});
      TBitmap work;
      FillGradient(work, format, 40, 24);
      TDUVOZA picture;
      picture.Interlace = interlace;
      picture.Assign(work);
      // Assign must leave the picture sharing the work bitmap's pixels before saving, and after
      // SaveToStream the same check shows encoding did not force a private copy.
      ASSERT_TRUE(picture.Bitmap().SharesPixelsWith(work));
      TMemoryStream out;
      picture.SaveToStream(out);
      EXPECT_TRUE(picture.Bitmap().SharesPixelsWith(work));

      const test::DecodedImage png = test::DecodePng(out.Bytes());
      ASSERT_EQ(png.width, work.Width());
      ASSERT_EQ(png.height, work.Height());
      // Comparing the decoded file with the work bitmap shows that the shared pixels are the ones
      // encoded.
      for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) ASSERT_EQ(png.At(x, y), work.Pixel(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace talvo
