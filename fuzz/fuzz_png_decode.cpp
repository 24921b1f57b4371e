// Fuzz target: the PNG decoder's full read through the picture object. Any
// input must either load or raise the codec's exception; a loaded picture's
// rows and mask must be readable to their last byte, and a small one must
// encode and decode again to the same colours.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/io/Stream.h"
#include "png/PngPicture.h"

namespace {

// Reads every byte of every row so that a buffer smaller than the bitmap's
// geometry shows up under AddressSanitizer.
unsigned TouchRows(const talvo::TBitmap& bitmap) {
  unsigned sum = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.RowBytes(); ++x) sum += row[x];
  }
  return sum;
}

// Re-encoding stays quick: larger pictures are only decoded.
constexpr long kMaxReencodedPixels = 1L << 16;

// Whatever the decoder made, the encoder must write as a file that decodes to
// the same colours (indices past the palette included, which read as black).
void CheckReencoding(talvo::TDUVOZA& picture) {
  using talvo::fuzz::Require;
  const talvo::TBitmap& image = picture.Bitmap();
  if (image.Empty() || long{image.Width()} * image.Height() > kMaxReencodedPixels) return;
  talvo::TMemoryStream file;
  picture.SaveToStream(file);
  file.SetPosition(0);
  talvo::TDUVOZA again;
  again.Use16BitOutput = picture.Use16BitOutput;
  again.LoadFromStream(file);
  Require(again.Width() == image.Width() && again.Height() == image.Height(), "size changed by re-encoding");
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      Require(again.Bitmap().Pixel(x, y) == image.Pixel(x, y), "colour changed by re-encoding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using talvo::fuzz::Require;
  const std::vector<std::uint8_t> bytes(data, data + size);
  talvo::TDUVOZA picture;
  // The input's length picks the 16-bit output branch, so the file's own
  // bytes stay a plain PNG file.
  picture.Use16BitOutput = (size & 1) != 0;
  try {
    talvo::TMemoryStream stream(bytes);
    picture.LoadFromStream(stream);
  } catch (const talvo::EInvalidGraphic&) {
    return 0;
  }
  const talvo::TBitmap& image = picture.Bitmap();
  volatile unsigned sink = TouchRows(image);
  if (picture.HasAlpha && !picture.AlphaBitmap().Empty()) {
    const talvo::TBitmap& mask = picture.AlphaBitmap();
    Require(mask.Width() == image.Width() && mask.Height() == image.Height(), "mask and image differ in size");
    sink = sink + TouchRows(mask);
  }
  (void)sink;
  CheckReencoding(picture);
  return 0;
}
