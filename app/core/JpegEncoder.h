#pragma once
// JPEG encoding of a bitmap through libjpeg.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/io/Stream.h"

namespace talvo {

// Called with the share of rows handed to the encoder, 0..100.
using JpegProgress = std::function<void(int percent)>;

// Encodes bitmap (any pixel format; a 24-bit copy is made, bitmap is not
// changed) as a baseline JFIF file with libjpeg's defaults, the floating-point
// DCT and the given quality (1..100). Raises EInvalidGraphic when libjpeg
// reports an error or the bitmap is empty. Warnings are ignored silently.
// The file goes to out in blocks of 64 KiB as the rows are encoded; an error
// of out's is raised as it is.
void EncodeJpeg(const TBitmap& bitmap, int quality, TStream& out, const JpegProgress& progress = {});
// The same, into memory.
std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, const JpegProgress& progress = {});

}  // namespace talvo
