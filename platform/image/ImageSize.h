#pragma once
// Row and image sizes in bytes, computed in one place for every layer (bitmap,
// BMP files, the PNG encoder and decoder). Widths and heights count pixels,
// bits is the size of one pixel. Every function answers no value for a
// negative argument or a result that does not fit in 64 bits; callers turn
// that, and any limit of their own, into their own exception.
#include <cstdint>
#include <optional>

namespace talvo {

// Bytes holding width pixels packed without padding: width * bits / 8 rounded up.
std::optional<std::int64_t> PackedRowBytes(std::int64_t width, std::int64_t bits);

// PackedRowBytes rounded up to a multiple of 4: a bitmap row, a BMP file row.
std::optional<std::int64_t> AlignedRowBytes(std::int64_t width, std::int64_t bits);

// height rows of AlignedRowBytes each.
std::optional<std::int64_t> AlignedImageBytes(std::int64_t width, std::int64_t height, std::int64_t bits);

}  // namespace talvo
