/*
 * Keeps a bitmap's pixels as one buffer of rows, each row stride_ bytes long, in one of several
 * pixel formats, together with a palette and a transparent colour. ReadIndex/WriteIndex and
 * ReadColor/WriteColor are the only code that knows each format's byte layout. SetSize and
 * SetPixelFormat both size a new buffer through PixelBlockSize, copy what they keep into it, swap
 * it in and then call Changed. ScanLine checks the row and Pixel also checks the column, raising
 * EInvalidGraphic either way. Stream and clipboard transfer go to the BMP and DIB reader and
 * writer.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Bmp.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "platform/ImageSize.h"

namespace talvo {
namespace {

int IndexBits(TPixelFormat f) { return StorageBits(f); }

// 1-bit indices run most significant bit first, so x=10 is byte 1, bit 5; for 4-bit, even x is the
// high nibble. Any other depth reads one whole byte.
std::uint32_t ReadIndex(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    default:
      return row[x];
  }
}

// The pixel's bits are cleared before the masked index is ORed in, so the other pixels sharing the
// byte keep their values.
void WriteIndex(std::uint8_t* row, int x, int bits, std::uint32_t index) {
  switch (bits) {
    case 1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1u << shift)) | ((index & 1u) << shift));
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xFu << shift)) | ((index & 0xFu) << shift));
      break;
    }
    default:
      row[x] = static_cast<std::uint8_t>(index);
  }
}

// Repeats the top bits in the low bits so the full range maps to 0..255: 31 gives 248|7 = 255.
// Expand6 likewise turns 63 into 252|3 = 255.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// An index at or past the palette's count reads as black. The 15-bit word is little-endian 5-5-5
// with red highest, and the 16-bit word is 5-6-5. 32-bit pixels are B,G,R plus an ignored byte,
// and the default case covers 24-bit.
TColor ReadColor(const std::uint8_t* row, int x, TPixelFormat format, const TPalette& palette) {
  switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      const auto index = static_cast<int>(ReadIndex(row, x, IndexBits(format)));
      return index < palette.Count() ? palette.ColorAt(index) : clBlack;
    }
    case TPixelFormat::pf15bit: {
      const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
      return RGBColor(Expand5((w >> 10) & 31), Expand5((w >> 5) & 31), Expand5(w & 31));
    }
    case TPixelFormat::pf16bit: {
      const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
      return RGBColor(Expand5((w >> 11) & 31), Expand6((w >> 5) & 63), Expand5(w & 31));
    }
    case TPixelFormat::pf32bit:
      return RGBColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
      return RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// Channels are cut to their top bits, so a read after a write can differ: red 200 stores 25, which
// reads back as 200|6 = 206. Indexed formats store the nearest palette entry, and the fourth byte
// of a 32-bit pixel is written as 0.
void WriteColor(std::uint8_t* row, int x, TPixelFormat format, const TPalette& palette, TColor c) {
  const unsigned r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
      WriteIndex(row, x, IndexBits(format), static_cast<std::uint32_t>(NearestPaletteEntry(palette, c)));
      break;
    case TPixelFormat::pf15bit: {
      const unsigned w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = static_cast<std::uint8_t>(w);
      row[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
      break;
    }
    case TPixelFormat::pf16bit: {
      const unsigned w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = static_cast<std::uint8_t>(w);
      row[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
      break;
    }
    case TPixelFormat::pf32bit:
      row[4 * x] = static_cast<std::uint8_t>(b);
      row[4 * x + 1] = static_cast<std::uint8_t>(g);
      row[4 * x + 2] = static_cast<std::uint8_t>(r);
      row[4 * x + 3] = 0;
      break;
    default:
      row[3 * x] = static_cast<std::uint8_t>(b);
      row[3 * x + 1] = static_cast<std::uint8_t>(g);
      row[3 * x + 2] = static_cast<std::uint8_t>(r);
  }
}

// pfDevice is stored as 24-bit. pfCustom and any value above it raise EConvertError.
TPixelFormat Normalised(TPixelFormat format) {
  if (format == TPixelFormat::pfDevice) return TPixelFormat::pf24bit;
  if (format == TPixelFormat::pfCustom || static_cast<int>(format) > static_cast<int>(TPixelFormat::pfCustom))
    throw EConvertError("Unsupported pixel format");
  return format;
}

// Bytes per row and of the whole pixel block of a bitmap; raises
// EInvalidGraphic when either passes kMaxBitmapBytes.
struct TPixelBlockSize {
  int stride;
  std::size_t total;
};
// An empty result from either size helper, or a size above kMaxBitmapBytes, raises the error. This
// also keeps the stride within int range for the cast below.
TPixelBlockSize PixelBlockSize(int width, int height, int bits) {
  const auto stride = AlignedRowBytes(width, bits);
  const auto total = AlignedImageBytes(width, height, bits);
  if (!stride || !total || *stride > kMaxBitmapBytes || *total > kMaxBitmapBytes)
    throw EInvalidGraphic(kBitmapTooLarge);
  return {static_cast<int>(*stride), static_cast<std::size_t>(*total)};
}

}  // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

// Copying a bitmap onto itself does nothing. Sources that are not bitmaps go to TGraphic.
void TBitmap::Assign(const TGraphic& source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    if (bitmap != this) CopyFrom(*bitmap);
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TGraphic& dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
    bitmap->Assign(*this);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TBitmap::CopyFrom(const TBitmap& source) {
  width_ = source.width_;
  height_ = source.height_;
  stride_ = source.stride_;
  format_ = source.format_;
  palette_ = source.palette_;
  transparentColor_ = source.transparentColor_;
  pixels_ = source.pixels_;
  TGraphic::SetTransparent(source.Transparent());
  Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const { canvas.StretchBitmap(rect, *this); }

// Negative sizes raise the same too-large error. An unchanged size returns without Changed. The
// top-left overlap is kept: min(height) rows of min(stride) bytes each, copied one row at a time
// because the old and new strides differ.
void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic(kBitmapTooLarge);
  if (width == width_ && height == height_) return;
  // The size is taken at the current format's depth.
  const auto [stride, total] = PixelBlockSize(width, height, BitsPerPixel());
  TPixelBuffer pixels(total);
  const int keepRows = std::min(height, height_);
  const int keepBytes = std::min(stride, stride_);
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * stride,
                std::as_const(pixels_).data() + static_cast<std::size_t>(y) * stride_,
                static_cast<std::size_t>(keepBytes));
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  stride_ = stride;
  Changed();
}

// A palette that is empty or too large for the new depth is replaced. Indices are copied as they
// are only when both formats are indexed and the palette stays the same. Every other case converts
// each pixel through its colour.
void TBitmap::SetPixelFormat(TPixelFormat requested) {
  const TPixelFormat format = Normalised(requested);
  if (format == format_) return;
  TPalette palette = palette_;
  // For example, going to 4-bit with a 256-entry palette swaps in DefaultPalette(4).
  if (IsIndexed(format) && (palette.Empty() || palette.Count() > (1 << StorageBits(format))))
    palette = DefaultPalette(StorageBits(format));
  // An empty bitmap has no pixels to convert, but it still gets the new stride.
  if (!Empty()) {
    const auto [stride, total] = PixelBlockSize(width_, height_, StorageBits(format));
    TPixelBuffer pixels(total);
    // The compare runs before palette_ is replaced, so it checks the old palette against the new
    // one.
    const bool keepIndices = IsIndexed(format_) && IsIndexed(format) && palette_ == palette;
    for (int y = 0; y < height_; ++y) {
      // This still reads the old buffer, because pixels_ is only replaced after the loop.
      const std::uint8_t* src = std::as_const(*this).ScanLine(y);
      std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < width_; ++x) {
        if (keepIndices)
          WriteIndex(dst, x, StorageBits(format), ReadIndex(src, x, StorageBits(format_)));
        else
          WriteColor(dst, x, format, palette, ReadColor(src, x, format_, palette_));
      }
    }
    pixels_ = std::move(pixels);
    stride_ = stride;
  } else {
    const auto [stride, total] = PixelBlockSize(width_, height_, StorageBits(format));
    stride_ = stride;
    pixels_ = TPixelBuffer(total);
  }
  format_ = format;
  palette_ = std::move(palette);
  Changed();
}

void TBitmap::CheckRow(int row) const {
  if (row < 0 || row >= height_) throw EInvalidGraphic("Scan line index out of range");
}

std::uint8_t* TBitmap::ScanLine(int row) {
  CheckRow(row);
  return pixels_.data() + static_cast<std::size_t>(row) * stride_;
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
  CheckRow(row);
  return pixels_.data() + static_cast<std::size_t>(row) * stride_;
}

void TBitmap::SetPalette(const TPalette& palette) {
  palette_ = palette;
  PaletteModified = true;
  Changed();
}

void TBitmap::SetTransparentColor(TColor color) {
  if (color == transparentColor_) return;
  transparentColor_ = color;
  Changed();
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || x >= width_) throw EInvalidGraphic("Pixel index out of range");
  return ReadColor(ScanLine(y), x, format_, palette_);
}

// Returns -1 for an empty or non-indexed bitmap. Rows stop being scanned once the depth's top
// index is seen. In a 1-bit row, any non-zero whole byte means index 1.
int TBitmap::HighestIndexInUse() const {
  if (Empty() || !IsIndexed(format_)) return -1;
  const int bits = BitsPerPixel();
  const int top = (1 << bits) - 1;
  // Whole bytes first; the pixels of a partly used last byte one by one, so
  // that whatever its unused bits hold does not count.
  const int pixelsPerByte = 8 / bits;
  // For a 4-bit bitmap 5 pixels wide, bytes 0 and 1 are checked whole and x=4 is read alone, so
  // the low nibble of byte 2 is ignored.
  const int wholeBytes = width_ / pixelsPerByte;
  int highest = 0;
  for (int y = 0; y < height_ && highest < top; ++y) {
    const std::uint8_t* row = ScanLine(y);
    for (int i = 0; i < wholeBytes; ++i) {
      const unsigned byte = row[i];
      const unsigned inByte = bits == 8 ? byte : bits == 4 ? std::max(byte >> 4, byte & 0xFu) : (byte != 0 ? 1u : 0u);
      highest = std::max(highest, static_cast<int>(inByte));
    }
    for (int x = wholeBytes * pixelsPerByte; x < width_; ++x)
      highest = std::max(highest, static_cast<int>(ReadIndex(row, x, bits)));
  }
  return highest;
}

// Converts a copy, so this bitmap keeps its format.
std::unique_ptr<TBitmap> TBitmap::CopyAs24Bit() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(*this);
  copy->SetPixelFormat(TPixelFormat::pf24bit);
  return copy;
}

// The canvas is made on the first call and kept for the bitmap's lifetime.
TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

void TBitmap::LoadFromStream(TStream& stream) { ReadBmp(stream, *this); }

void TBitmap::SaveToStream(TStream& stream) { WriteBmp(stream, *this); }

// Only CF_DIB data is accepted. The palette argument is ignored.
void TBitmap::LoadFromClipboardFormat(std::uint16_t format, const std::vector<std::uint8_t>& data, const TPalette&) {
  if (format != CF_DIB) throw EInvalidGraphic("Unsupported clipboard format");
  ReadDib(data, *this);
}

// The palette is handed out alongside the DIB bytes.
void TBitmap::SaveToClipboardFormat(std::uint16_t& format, std::vector<std::uint8_t>& data, TPalette& palette) {
  format = CF_DIB;
  data = WriteDib(*this);
  palette = palette_;
}

}  // namespace talvo
