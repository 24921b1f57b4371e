// Reading BMP files and DIB blocks into a TBitmap that keeps the file's pixel
// format. Every size, offset and count from the headers is checked against
// the bytes really present before anything is allocated from it.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/bmp/Bmp.h"
#include "platform/bmp/BmpBitFields.h"
#include "platform/bmp/BmpFormat.h"
#include "platform/bmp/BmpRle.h"
#include "platform/image/ImageSize.h"

namespace talvo {
namespace {

using namespace bmp;

// Rows are read through a buffer of about this many bytes.
constexpr std::int64_t kRowBlockBytes = std::int64_t{1} << 20;

struct DibHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // number of rows, never negative
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  BitFields masks;

  bool IsCore() const { return size == kCoreHeaderSize; }
  bool HasBitFields() const { return compression == kBiBitFields || compression == kBiAlphaBitFields; }
  bool IsRle() const { return compression == kBiRle8 || compression == kBiRle4; }
  bool IsIndexed() const { return bitCount <= 8; }
  std::int64_t Pixels() const { return width * height; }
};

std::int64_t Remaining(TStream& stream) { return stream.Size() - stream.Position(); }

void ReadExactly(TStream& stream, void* buffer, std::int64_t count) {
  if (Remaining(stream) < count) throw EInvalidGraphic(kTruncated);
  stream.ReadBuffer(buffer, count);
}

bool IsKnownHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == kV2HeaderSize || size == kV3HeaderSize ||
         size == kV4HeaderSize || size == kV5HeaderSize;
}

DibHeader ReadDibHeader(TStream& stream) {
  std::uint8_t raw[kV5HeaderSize] = {};
  ReadExactly(stream, raw, 4);
  DibHeader h;
  h.size = ReadLE32(raw);
  if (!IsKnownHeaderSize(h.size)) throw EInvalidGraphic(kBadHeader);
  ReadExactly(stream, raw + 4, h.size - 4);
  int planes = 0;
  if (h.IsCore()) {
    h.width = ReadLE16(raw + 4);
    h.height = ReadLE16(raw + 6);
    planes = ReadLE16(raw + 8);
    h.bitCount = ReadLE16(raw + 10);
  } else {
    h.width = static_cast<std::int32_t>(ReadLE32(raw + 4));
    const auto height = static_cast<std::int32_t>(ReadLE32(raw + 8));
    h.topDown = height < 0;
    h.height = std::abs(static_cast<std::int64_t>(height));
    planes = ReadLE16(raw + 12);
    h.bitCount = ReadLE16(raw + 14);
    h.compression = ReadLE32(raw + 16);
    h.imageSize = ReadLE32(raw + 20);
    h.colorsUsed = ReadLE32(raw + 32);
    if (h.size >= kV2HeaderSize) h.masks = {ReadLE32(raw + 40), ReadLE32(raw + 44), ReadLE32(raw + 48), 0};
    if (h.size >= kV3HeaderSize) h.masks.alpha = ReadLE32(raw + 52);
  }
  if (planes != 1) throw EInvalidGraphic(kBadHeader);
  return h;
}

// An INFO header keeps its masks in the bytes after it.
void ReadTrailingMasks(TStream& stream, DibHeader& h) {
  if (h.size != kInfoHeaderSize || !h.HasBitFields()) return;
  std::uint8_t raw[kRgbaMaskBytes] = {};
  const int count = h.compression == kBiAlphaBitFields ? kRgbaMaskBytes : kRgbMaskBytes;
  ReadExactly(stream, raw, count);
  h.masks = {ReadLE32(raw), ReadLE32(raw + 4), ReadLE32(raw + 8), count == kRgbaMaskBytes ? ReadLE32(raw + 12) : 0};
}

void CheckDepthAndCompression(const DibHeader& h) {
  const int b = h.bitCount;
  switch (h.compression) {
    case kBiRgb:
      if (h.IsCore() ? (b != 1 && b != 4 && b != 8 && b != 24)
                     : (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32))
        throw EInvalidGraphic(kBadBitCount);
      break;
    case kBiRle8:
      if (b != 8) throw EInvalidGraphic(kBadBitCount);
      break;
    case kBiRle4:
      if (b != 4) throw EInvalidGraphic(kBadBitCount);
      break;
    case kBiBitFields:
    case kBiAlphaBitFields:
      if (b != 16 && b != 32) throw EInvalidGraphic(kBadBitCount);
      break;
    default:
      throw EInvalidGraphic(kBadCompression);
  }
}

void CheckDimensions(const DibHeader& h) {
  constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
  if (h.width < 0 || h.width > kIntMax || h.height > kIntMax) throw EInvalidGraphic(kBadDimensions);
  if (h.Pixels() > kMaxPixels) throw EInvalidGraphic(kBitmapTooLarge);
}

// Where and how the file's pixels land in the bitmap.
struct PixelLayout {
  TPixelFormat format = TPixelFormat::pf24bit;
  std::optional<BitFieldLayout> converter;  // set when rows need converting
};

PixelLayout ChoosePixelLayout(const DibHeader& h) {
  if (h.HasBitFields()) {
    BitFieldLayout fields(h.masks, h.bitCount);
    PixelLayout layout{fields.Format(), std::nullopt};
    if (!fields.CopiesRows()) layout.converter.emplace(fields);
    return layout;
  }
  switch (h.bitCount) {
    case 1:
      return {TPixelFormat::pf1bit, std::nullopt};
    case 4:
      return {TPixelFormat::pf4bit, std::nullopt};
    case 8:
      return {TPixelFormat::pf8bit, std::nullopt};
    case 16:
      return {TPixelFormat::pf15bit, std::nullopt};
    case 32:
      return {TPixelFormat::pf32bit, std::nullopt};
    default:
      return {TPixelFormat::pf24bit, std::nullopt};
  }
}

// Entries of the colour table the header announces.
std::int64_t DeclaredTableEntries(const DibHeader& h) {
  if (!h.IsCore() && h.colorsUsed != 0) return h.colorsUsed;
  return h.IsIndexed() ? std::int64_t{1} << h.bitCount : 0;
}

// Reads entries colour-table entries from the stream's position, keeping at
// most as many as the depth can address.
TPalette ReadColorTable(TStream& stream, const DibHeader& h, std::int64_t entries) {
  if (!h.IsIndexed()) return TPalette();
  const int entrySize = h.IsCore() ? kCoreTableEntrySize : kTableEntrySize;
  const auto kept = static_cast<int>(std::min<std::int64_t>(entries, std::int64_t{1} << h.bitCount));
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(kept) * entrySize);
  ReadExactly(stream, raw.data(), static_cast<std::int64_t>(raw.size()));
  std::vector<TPaletteEntry> palette(static_cast<std::size_t>(kept));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint8_t* quad = raw.data() + i * entrySize;
    palette[i] = {quad[2], quad[1], quad[0], 0};
  }
  return TPalette(std::move(palette));
}

// Hands out the file's rows one by one, reading them in blocks.
class RowBlockReader {
 public:
  // A memory stream's rows are handed out in place, without a copy; the
  // caller moves the stream past them.
  RowBlockReader(TStream& stream, std::int64_t rowBytes, std::int64_t rows)
      : stream_(stream),
        rowBytes_(rowBytes),
        rowsLeft_(rows),
        inPlace_(InPlaceRows(stream)),
        blockRows_(std::clamp<std::int64_t>(kRowBlockBytes / std::max<std::int64_t>(rowBytes, 1), 1, rows)),
        block_(inPlace_ ? 0 : static_cast<std::size_t>(blockRows_ * rowBytes)) {}

  const std::uint8_t* Next() {
    if (inPlace_) return inPlace_ + (next_++) * rowBytes_;
    if (next_ == loaded_) {
      loaded_ = std::min(blockRows_, rowsLeft_);
      stream_.ReadBuffer(block_.data(), loaded_ * rowBytes_);
      rowsLeft_ -= loaded_;
      next_ = 0;
    }
    return block_.data() + (next_++) * rowBytes_;
  }

 private:
  static const std::uint8_t* InPlaceRows(TStream& stream) {
    const auto* memory = dynamic_cast<const TCustomMemoryStream*>(&stream);
    return memory ? memory->Memory() + stream.Position() : nullptr;
  }

  TStream& stream_;
  std::int64_t rowBytes_;
  std::int64_t rowsLeft_;
  const std::uint8_t* inPlace_;
  std::int64_t blockRows_;
  std::vector<std::uint8_t> block_;
  std::int64_t loaded_ = 0;
  std::int64_t next_ = 0;
};

// Bytes of one row and of all rows of the uncompressed pixel data in the file.
std::int64_t FileRowBytes(const DibHeader& h) {
  const auto bytes = AlignedRowBytes(h.width, h.bitCount);
  if (!bytes) throw EInvalidGraphic(kBitmapTooLarge);
  return *bytes;
}
std::int64_t FileImageBytes(const DibHeader& h) {
  const auto bytes = AlignedImageBytes(h.width, h.height, h.bitCount);
  if (!bytes) throw EInvalidGraphic(kBitmapTooLarge);
  return *bytes;
}

// Bytes of RLE data: the header's image size when it gives one that fits.
std::int64_t RleDataBytes(const DibHeader& h, std::int64_t available) {
  return h.imageSize != 0 ? std::min<std::int64_t>(h.imageSize, available) : available;
}

// Checks the pixel data the header claims against the bytes available, so
// that nothing is allocated for data the file does not hold.
void CheckPixelDataFits(const DibHeader& h, std::int64_t available) {
  if (h.Pixels() == 0) return;
  if (h.IsRle()) {
    if (h.Pixels() > RleDataBytes(h, available) * kMaxRlePixelsPerByte) throw EInvalidGraphic(kRleTooShort);
  } else if (FileImageBytes(h) > available) {
    throw EInvalidGraphic(kTruncated);
  }
}

void ReadUncompressedRows(TStream& stream, const DibHeader& h, const PixelLayout& layout, TBitmap& bitmap) {
  const auto width = static_cast<int>(h.width);
  const auto height = static_cast<int>(h.height);
  RowBlockReader rows(stream, FileRowBytes(h), h.height);
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* src = rows.Next();
    std::uint8_t* dst = bitmap.ScanLine(h.topDown ? i : height - 1 - i);
    if (layout.converter)
      layout.converter->ConvertRow(src, dst, width);
    else
      CopyRowWithCleanPadding(src, dst, width, h.bitCount, bitmap.RowBytes());
  }
}

// Returns the bytes consumed.
std::int64_t ReadRleData(TStream& stream, const DibHeader& h, std::int64_t available, TBitmap& bitmap) {
  const std::int64_t dataBytes = RleDataBytes(h, available);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(dataBytes));
  stream.ReadBuffer(data.data(), dataBytes);
  return static_cast<std::int64_t>(DecodeRle(data, h.bitCount, h.topDown, bitmap));
}

// Pads the palette with black entries so that every index a pixel holds
// names an entry.
TPalette CoverIndices(const TPalette& palette, const TBitmap& bitmap) {
  // A bitmap without pixels holds no index, however many empty rows a zero
  // width gives it.
  if (bitmap.Empty() || palette.Count() >= (1 << bitmap.BitsPerPixel())) return palette;
  const int needed = bitmap.HighestIndexInUse() + 1;
  if (needed <= palette.Count()) return palette;
  std::vector<TPaletteEntry> entries = palette.Entries();
  entries.resize(static_cast<std::size_t>(needed), TPaletteEntry{});
  return TPalette(std::move(entries));
}

// Reads the pixel data at the stream's position into bitmap. available is
// the number of bytes from there that belong to the pixel data.
void ReadImage(TStream& stream, const DibHeader& h, const TPalette& palette, std::int64_t available, TBitmap& bitmap) {
  const PixelLayout layout = ChoosePixelLayout(h);
  CheckPixelDataFits(h, available);
  const std::int64_t start = stream.Position();
  std::int64_t consumed = 0;
  {
    ChangeEventDetach quiet(bitmap);
    bitmap.MakeEmpty();
    bitmap.SetPixelFormat(layout.format);
    bitmap.SetPalette(palette);
    bitmap.SetSize(static_cast<int>(h.width), static_cast<int>(h.height));
    if (h.Pixels() != 0) {
      if (h.IsRle()) {
        consumed = ReadRleData(stream, h, available, bitmap);
      } else {
        ReadUncompressedRows(stream, h, layout, bitmap);
        consumed = FileImageBytes(h);
      }
    }
    if (IsIndexed(layout.format)) bitmap.SetPalette(CoverIndices(palette, bitmap));
  }
  stream.SetPosition(start + consumed);
  bitmap.NotifyChanged();
}

// Reads the info header, masks and colour table at the stream's position.
// pixelOffset is the stream position of the pixel data given by a file
// header; without one (a DIB block) the pixels follow the colour table.
void ReadDibAt(TStream& stream, std::optional<std::int64_t> pixelOffset, TBitmap& bitmap) {
  DibHeader h = ReadDibHeader(stream);
  ReadTrailingMasks(stream, h);
  CheckDepthAndCompression(h);
  CheckDimensions(h);

  const std::int64_t tableStart = stream.Position();
  const std::int64_t end = stream.Size();
  const int entrySize = h.IsCore() ? kCoreTableEntrySize : kTableEntrySize;
  std::int64_t entries = DeclaredTableEntries(h);
  if (pixelOffset) {
    if (*pixelOffset < tableStart || *pixelOffset > end) throw EInvalidGraphic(kBadPixelOffset);
    entries = std::min(entries, (*pixelOffset - tableStart) / entrySize);
  } else {
    if (entries * entrySize > end - tableStart) throw EInvalidGraphic(kTruncated);
    pixelOffset = tableStart + entries * entrySize;
  }
  const TPalette palette = ReadColorTable(stream, h, entries);
  stream.SetPosition(*pixelOffset);
  ReadImage(stream, h, palette, end - *pixelOffset, bitmap);
}

// Reads the file header at the stream's position; returns the stream
// position of the pixel data.
std::int64_t ReadFileHeader(TStream& stream) {
  const std::int64_t start = stream.Position();
  std::uint8_t fileHeader[kFileHeaderSize] = {};
  const std::int64_t got = std::min<std::int64_t>(Remaining(stream), kFileHeaderSize);
  stream.ReadBuffer(fileHeader, got);
  if (got < 2 || fileHeader[0] != kSignature[0] || fileHeader[1] != kSignature[1]) throw EInvalidGraphic(kNotBitmap);
  if (got < kFileHeaderSize) throw EInvalidGraphic(kTruncated);
  return start + ReadLE32(fileHeader + kPixelOffsetField);
}

// Runs load; a failed load leaves the bitmap empty.
template <typename Load>
void LoadOrEmpty(TBitmap& bitmap, Load load) {
  try {
    load();
  } catch (...) {
    bitmap.MakeEmpty();
    throw;
  }
}

}  // namespace

void ReadBmp(TStream& stream, TBitmap& bitmap) {
  LoadOrEmpty(bitmap, [&] { ReadDibAt(stream, ReadFileHeader(stream), bitmap); });
}

void ReadDib(std::span<const std::uint8_t> block, TBitmap& bitmap) {
  TReadOnlyMemoryStream stream(block);
  LoadOrEmpty(bitmap, [&] { ReadDibAt(stream, std::nullopt, bitmap); });
}

}  // namespace talvo
