// Writing a TBitmap as a BMP file or DIB block in its own pixel format:
// a BITMAPINFOHEADER, bottom-up rows, BI_RGB for every format except 16-bit
// RGB565, which is written as BI_BITFIELDS with its masks.
#include <algorithm>
#include <vector>

#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/image/ImageSize.h"

namespace talvo {
namespace {

using namespace bmp;

// Rows are written through a buffer of about this many bytes.
constexpr std::int64_t kRowBlockBytes = std::int64_t{1} << 20;

std::vector<TRGBQuad> ColorTable(const TBitmap& bitmap) {
  if (!IsIndexed(bitmap.PixelFormat())) return {};
  const auto capacity = std::size_t{1} << bitmap.BitsPerPixel();
  std::vector<TRGBQuad> table = bitmap.Palette().ToQuads();
  // An indexed bitmap without a palette gets a black table of full size,
  // since a colour count of 0 in the header means "all entries".
  if (table.empty()) table.resize(capacity);
  if (table.size() > capacity) table.resize(capacity);
  return table;
}

std::int64_t ImageBytes(const TBitmap& bitmap) {
  // A bitmap that exists has a size that fits.
  return AlignedImageBytes(bitmap.Width(), bitmap.Height(), bitmap.BitsPerPixel()).value();
}

// The info header, the masks when there are any and the colour table.
std::vector<std::uint8_t> InfoHeaderAndTable(const TBitmap& bitmap) {
  const bool rgb565 = bitmap.PixelFormat() == TPixelFormat::pf16bit;
  const std::vector<TRGBQuad> table = ColorTable(bitmap);
  std::vector<std::uint8_t> out(kInfoHeaderSize + (rgb565 ? kRgbMaskBytes : 0) + table.size() * kTableEntrySize);
  std::uint8_t* p = out.data();
  WriteLE32(p, kInfoHeaderSize);
  WriteLE32(p + 4, static_cast<std::uint32_t>(bitmap.Width()));
  WriteLE32(p + 8, static_cast<std::uint32_t>(bitmap.Height()));  // positive: rows run bottom-up
  WriteLE16(p + 12, 1);
  WriteLE16(p + 14, static_cast<std::uint16_t>(bitmap.BitsPerPixel()));
  WriteLE32(p + 16, rgb565 ? kBiBitFields : kBiRgb);
  WriteLE32(p + 20, static_cast<std::uint32_t>(ImageBytes(bitmap)));
  WriteLE32(p + 32, static_cast<std::uint32_t>(table.size()));
  p += kInfoHeaderSize;
  if (rgb565) {
    WriteLE32(p, kMasksRgb565.red);
    WriteLE32(p + 4, kMasksRgb565.green);
    WriteLE32(p + 8, kMasksRgb565.blue);
    p += kRgbMaskBytes;
  }
  for (const TRGBQuad& q : table) {
    *p++ = q.rgbBlue;
    *p++ = q.rgbGreen;
    *p++ = q.rgbRed;
    *p++ = 0;
  }
  return out;
}

// Puts count rows in file order, starting firstFileRow rows from the bottom,
// into dst with clean padding.
void PutRowsBottomUp(const TBitmap& bitmap, int firstFileRow, int count, std::uint8_t* dst) {
  const int stride = bitmap.RowBytes();
  for (int i = 0; i < count; ++i, dst += stride)
    CopyRowWithCleanPadding(bitmap.ScanLine(bitmap.Height() - 1 - firstFileRow - i), dst, bitmap.Width(),
                            bitmap.BitsPerPixel(), stride);
}

}  // namespace

void WriteBmp(TStream& stream, const TBitmap& bitmap) {
  const std::vector<std::uint8_t> info = InfoHeaderAndTable(bitmap);
  const auto pixelOffset = static_cast<std::uint32_t>(kFileHeaderSize + info.size());
  std::uint8_t fileHeader[kFileHeaderSize] = {kSignature[0], kSignature[1]};
  WriteLE32(fileHeader + 2, static_cast<std::uint32_t>(pixelOffset + ImageBytes(bitmap)));
  WriteLE32(fileHeader + kPixelOffsetField, pixelOffset);
  stream.WriteBuffer(fileHeader, kFileHeaderSize);
  stream.WriteBuffer(info.data(), static_cast<std::int64_t>(info.size()));

  if (bitmap.Empty()) return;
  const int blockRows =
      static_cast<int>(std::clamp<std::int64_t>(kRowBlockBytes / bitmap.RowBytes(), 1, bitmap.Height()));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(blockRows) * bitmap.RowBytes());
  for (int row = 0; row < bitmap.Height(); row += blockRows) {
    const int count = std::min(blockRows, bitmap.Height() - row);
    PutRowsBottomUp(bitmap, row, count, block.data());
    stream.WriteBuffer(block.data(), std::int64_t{count} * bitmap.RowBytes());
  }
}

std::vector<std::uint8_t> WriteDib(const TBitmap& bitmap) {
  std::vector<std::uint8_t> out = InfoHeaderAndTable(bitmap);
  const std::size_t headerBytes = out.size();
  if (bitmap.Empty()) return out;
  out.resize(headerBytes + static_cast<std::size_t>(ImageBytes(bitmap)));
  PutRowsBottomUp(bitmap, 0, bitmap.Height(), out.data() + headerBytes);
  return out;
}

}  // namespace talvo
