#pragma once
// Windows BMP files and device-independent bitmap blocks.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/io/Stream.h"

namespace talvo {

// Reads a BMP file from the stream's current position into bitmap, keeping the
// file's pixel format, size and palette (core, INFO, V4 and V5 headers; 1, 4,
// 8, 16, 24 and 32 bits; BI_RGB, RLE4, RLE8 and bit fields). 16-bit files
// become pf15bit or pf16bit, bit-field masks of other shapes pf24bit or
// pf32bit (alpha in the fourth byte). An indexed bitmap's palette is padded
// with black so that it covers every index its pixels hold. The file
// header's pixel offset counts from the start position; the stream is left
// after the pixel data. Raises EInvalidGraphic (messages in BmpFormat.h) for
// anything that is not a well-formed BMP, and then leaves bitmap empty.
void ReadBmp(TStream& stream, TBitmap& bitmap);
// Writes bitmap as a BMP file in its own pixel format: an INFO header,
// bottom-up rows, BI_RGB except pf16bit (BI_BITFIELDS with RGB565 masks).
void WriteBmp(TStream& stream, const TBitmap& bitmap);

// A DIB block (CF_DIB): the info header, masks, colour table and pixels
// without the file header; the pixels follow the colour table.
void ReadDib(std::span<const std::uint8_t> block, TBitmap& bitmap);
std::vector<std::uint8_t> WriteDib(const TBitmap& bitmap);

}  // namespace talvo
