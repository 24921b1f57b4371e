#pragma once
// Layout constants, messages and little-endian helpers shared by the BMP
// reader and writer.
#include <cstdint>

namespace talvo::bmp {

inline constexpr std::uint8_t kSignature[2] = {'B', 'M'};
inline constexpr int kFileHeaderSize = 14;
// Offset of the pixel data offset field inside the file header.
inline constexpr int kPixelOffsetField = 10;

// Info header sizes by version.
inline constexpr std::uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER
inline constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
inline constexpr std::uint32_t kV2HeaderSize = 52;    // INFO + RGB masks
inline constexpr std::uint32_t kV3HeaderSize = 56;    // INFO + RGBA masks
inline constexpr std::uint32_t kV4HeaderSize = 108;   // BITMAPV4HEADER
inline constexpr std::uint32_t kV5HeaderSize = 124;   // BITMAPV5HEADER

// Colour-table entry sizes: BGR triples after a core header, BGR0 quads otherwise.
inline constexpr int kCoreTableEntrySize = 3;
inline constexpr int kTableEntrySize = 4;

enum Compression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitFields = 6,
};

// Channel masks of a 16- or 32-bit pixel read as a little-endian integer.
struct BitFields {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::uint32_t alpha = 0;
  friend bool operator==(const BitFields&, const BitFields&) = default;
};
inline constexpr BitFields kMasksRgb555{0x7C00, 0x03E0, 0x001F, 0};
inline constexpr BitFields kMasksRgb565{0xF800, 0x07E0, 0x001F, 0};
inline constexpr BitFields kMasksBgrx{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
inline constexpr int kRgbMaskBytes = 12;
inline constexpr int kRgbaMaskBytes = 16;

// Largest image the reader accepts, in pixels (32768 x 32768).
inline constexpr std::int64_t kMaxPixels = std::int64_t{32768} * 32768;
// RLE data may describe at most this many pixels per byte of data; a short
// RLE stream cannot make the reader allocate a huge bitmap.
inline constexpr std::int64_t kMaxRlePixelsPerByte = 65536;

// Error messages.
inline constexpr const char* kNotBitmap = "Bitmap image is not valid";
inline constexpr const char* kTruncated = "Bitmap data is truncated";
inline constexpr const char* kBadHeader = "Bitmap header is not valid";
inline constexpr const char* kBadDimensions = "Bitmap dimensions are not valid";
inline constexpr const char* kBadBitCount = "Bitmap bit count is not supported";
inline constexpr const char* kBadCompression = "Bitmap compression is not supported";
inline constexpr const char* kBadBitFields = "Bitmap colour masks are not valid";
inline constexpr const char* kBadPixelOffset = "Bitmap pixel data offset is not valid";
inline constexpr const char* kRleTooShort = "Bitmap RLE data is too short for its image size";
inline constexpr const char* kRlePastRow = "Bitmap RLE run passes the end of a row";
inline constexpr const char* kRlePastImage = "Bitmap RLE data passes the end of the image";

inline std::uint16_t ReadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the pixel bytes of one row, clears the bits past the last pixel in a
// partly used last byte and zeroes the padding up to rowBytes. src and dst
// must not overlap; both hold at least rowBytes bytes.
void CopyRowWithCleanPadding(const std::uint8_t* src, std::uint8_t* dst, int width, int bits, int rowBytes);

}  // namespace talvo::bmp
