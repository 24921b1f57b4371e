#pragma once
// Run-length encoded BMP pixel data (RLE8 and RLE4).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image/Bitmap.h"

namespace talvo::bmp {

// Decodes RLE8 (bits 8) or RLE4 (bits 4) data into bitmap, which already has
// its final format and size with every pixel 0; pixels the data skips stay 0.
// The data's rows run bottom-up unless topDown. Pixels a run puts into a
// row's padding are dropped; runs past the padding or the image, and data that ends before the end-of-bitmap marker
// with rows still open, raise EInvalidGraphic. Returns the bytes consumed.
std::size_t DecodeRle(std::span<const std::uint8_t> data, int bits, bool topDown, TBitmap& bitmap);

}  // namespace talvo::bmp
