#pragma once
// Windows BMP files and device-independent bitmap blocks.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace talvo {

// Reads a BMP file from the stream's current position into bitmap, keeping the
// file's pixel format, size and palette. Raises EInvalidGraphic for anything
// that is not a well-formed BMP.
void ReadBmp(TStream& stream, TBitmap& bitmap);
// Writes bitmap as a BMP file in its own pixel format.
void WriteBmp(TStream& stream, const TBitmap& bitmap);

// A DIB block: the info header, colour table and pixels without the file header.
void ReadDib(std::span<const std::uint8_t> block, TBitmap& bitmap);
std::vector<std::uint8_t> WriteDib(const TBitmap& bitmap);

}  // namespace talvo
