#pragma once
// The device-independent bitmap: pixel formats of 1, 4, 8, 15, 16, 24 and 32
// bits, a palette of up to 256 entries, rows padded to 4 bytes and addressed
// top-down (row 0 is the top row).
//
// Pixel layouts by memory order: 24 bits BGR; 32 bits BGRX; 16 bits RGB565 as
// a little-endian word (red 15-11, green 10-5, blue 4-0); 15 bits RGB555 as a
// little-endian word (red 14-10, green 9-5, blue 4-0); 1, 4 and 8 bits are
// palette indices, most significant bits first.
//
// A copy (Assign from another TBitmap) shares the other's pixels until either
// side writes to them: the writable ScanLine, the canvas, a resize or a change
// of pixel format gives that side pixels of its own, while the const ScanLine
// and Pixel only read. A writable row pointer is good for writing only until
// the bitmap is next copied; fetch it again after a copy.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Color.h"
#include "platform/Graphic.h"
#include "platform/PixelBuffer.h"
#include "platform/PixelFormat.h"

namespace talvo {

// Largest pixel buffer a bitmap may hold; larger requests raise EInvalidGraphic.
inline constexpr std::int64_t kMaxBitmapBytes = (std::int64_t{1} << 31) - 1;
inline constexpr const char* kBitmapTooLarge = "Bitmap is too large";

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  std::string ClassName() const override { return "TBitmap"; }

  // From another TBitmap: format, size, palette, pixels and transparency are
  // copied unchanged. Other graphics are asked to assign themselves.
  void Assign(const TGraphic& source) override;
  void AssignTo(TGraphic& dest) const override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;

  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int value) override { SetSize(value, height_); }
  void SetHeight(int value) override { SetSize(width_, value); }
  // Resizes; the overlapping part of the old picture is kept, new pixels are 0.
  void SetSize(int width, int height);
  // Releases the pixels; the format and palette stay.
  void MakeEmpty() { SetSize(0, 0); }

  TPixelFormat PixelFormat() const { return format_; }
  // On an empty bitmap only the format changes; otherwise the pixels are
  // converted (indexed targets take the nearest entry of their palette).
  void SetPixelFormat(TPixelFormat format);
  int BitsPerPixel() const { return StorageBits(format_); }
  // Bytes per row, a multiple of 4.
  int RowBytes() const { return stride_; }

  // Writable row bytes; gives this bitmap pixels of its own first when it
  // shares them with a copy.
  std::uint8_t* ScanLine(int row);
  // Row bytes to read; never copies shared pixels.
  const std::uint8_t* ScanLine(int row) const;
  // Whether this bitmap and other read the same pixel block.
  bool SharesPixelsWith(const TBitmap& other) const { return pixels_.SharesWith(other.pixels_); }

  const TPalette& Palette() const override { return palette_; }
  void SetPalette(const TPalette& palette) override;

  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color);

  // The colour of one pixel as 0x00BBGGRR (palette entries resolved).
  TColor Pixel(int x, int y) const;
  // The highest palette index any pixel holds; -1 for a bitmap without
  // pixels or of a format without indices.
  int HighestIndexInUse() const;

  // A new bitmap holding a 24-bit (BGR) copy of this one.
  std::unique_ptr<TBitmap> CopyAs24Bit() const;

  TCanvas& Canvas();

  // BMP file data.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // CF_DIB: a device-independent bitmap block (header, colour table, pixels).
  void LoadFromClipboardFormat(std::uint16_t format, const std::vector<std::uint8_t>& data,
                               const TPalette& palette) override;
  void SaveToClipboardFormat(std::uint16_t& format, std::vector<std::uint8_t>& data, TPalette& palette) override;

  // Lets drawing code report a change of the pixels.
  void NotifyChanged() { Changed(); }

 private:
  void CopyFrom(const TBitmap& source);
  void CheckRow(int row) const;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  TPalette palette_;
  TColor transparentColor_ = clNone;
  TPixelBuffer pixels_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace talvo
