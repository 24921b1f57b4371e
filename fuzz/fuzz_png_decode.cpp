// Fuzz target: the PNG decoder's full read through the picture object. Any
// input must either load or raise the codec's exception; a loaded picture's
// rows and mask must be readable to their last byte.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "png/DUVOZA.h"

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
  if (!image.Empty()) sink = sink + static_cast<unsigned>(image.Pixel(image.Width() - 1, image.Height() - 1));
  (void)sink;
  return 0;
}
