#pragma once
// TDUVOZA, the PNG picture: a bitmap, an alpha mask and the PNG options.
// It keeps the image in an owned bitmap and an
// optional 8-bit alpha mask (bytes 255 - alpha) in a second owned bitmap,
// carries every PNG option and ancillary value as a field, saves through the
// encoder and loads through the decoder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Color.h"
#include "platform/image/Graphic.h"
#include "png/PngTypes.h"

namespace talvo {

// The PNG values (Grayscale, Comment, Gamma, PhysX, ModifiedTime and the
// rest) are the fields of the TPngMetadata base, so the picture reads and
// writes them as its own and hands them to a stream as one record.
class TDUVOZA : public TGraphic, public TPngMetadata {
 public:
  TDUVOZA();
  ~TDUVOZA() override;

  std::string ClassName() const override { return "TDUVOZA"; }

  // From a TDUVOZA: both bitmaps, the external references and the options
  // are copied. From another graphic: the image bitmap assigns it (keeping its
  // pixel format and palette). Anything else: the base class's assignment.
  void Assign(const TGraphic& source) override;
  // A graphic destination assigns the image in use.
  void AssignTo(TGraphic& dest) const override;
  // Stretches the image in use into the rectangle.
  void Draw(TCanvas& canvas, const TRect& rect) const override;

  bool Empty() const override { return Image().Empty(); }
  int Width() const override { return Image().Width(); }
  int Height() const override { return Image().Height(); }
  // Resize the image in use and the mask in use where they are not empty,
  // then signal a change.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  const TPalette& Palette() const override { return Image().Palette(); }
  void SetPalette(const TPalette& palette) override;
  void SetTransparent(bool value) override;

  // Loading runs the decoder (png/PngPictureLoad.cpp).
  void LoadFromStream(TStream& stream) override;
  void ReadData(TStream& stream) override;
  // Writes the image in use (and the mask in use when HasAlpha) as a PNG file.
  void SaveToStream(TStream& stream) override;
  // Writes Bitmap with the encoder's defaults; an empty picture writes nothing.
  void WriteData(TStream& stream) override;

  void LoadFromClipboardFormat(std::uint16_t format, const std::vector<std::uint8_t>& data,
                               const TPalette& palette) override;
  void SaveToClipboardFormat(std::uint16_t& format, std::vector<std::uint8_t>& data, TPalette& palette) override;

  // Registers the class with the picture container for ".png" (once; further
  // calls do nothing) and takes it out again.
  static void Register();
  static void Unregister();

  // The owned bitmaps.
  TBitmap& Bitmap() { return *bitmap_; }
  const TBitmap& Bitmap() const { return *bitmap_; }
  TBitmap& AlphaBitmap() { return *alphaBitmap_; }
  const TBitmap& AlphaBitmap() const { return *alphaBitmap_; }
  // The bitmaps in use: the external references when set, else the owned ones.
  TBitmap& Image() { return externalImage_ ? *externalImage_ : *bitmap_; }
  const TBitmap& Image() const { return externalImage_ ? *externalImage_ : *bitmap_; }
  TBitmap& Mask() { return externalMask_ ? *externalMask_ : *alphaBitmap_; }
  const TBitmap& Mask() const { return externalMask_ ? *externalMask_ : *alphaBitmap_; }

  // Encoder options.
  std::int32_t IDATSize = 32768;
  std::int32_t CompressionLevel = -1;  // zlib level 0-9, anything else zlib's default
  std::uint8_t FilterMode = 1;         // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Average, 5 Paeth
  std::uint8_t Interlace = 0;          // 0 none, 1 Adam7; set by loading

  bool HasAlpha = false;      // the mask belongs to the image; set by loading
  std::int32_t BitDepth = 0;  // source depth of the last image read
  std::string KeyText;
  bool SkipMacBinary = true;
  bool StampCurrentTime = true;
  bool Use16BitOutput = false;

  // The PNG values as one record. A new picture has a gamma of 0.45455 and
  // the time of its creation.
  TPngMetadata& Metadata() { return *this; }
  const TPngMetadata& Metadata() const { return *this; }

  TKeyRequestEvent OnKeyRequest;
  TEncodeRowEvent OnEncodeRow;
  TDecodeRowEvent OnDecodeRow;

 private:
  // Copies a bitmap's transparency to the picture without writing it back.
  void SyncTransparency(const TBitmap& source);

  bool syncingTransparency_ = false;
  TBitmap* externalMask_ = nullptr;   // not owned; set only by Assign
  TBitmap* externalImage_ = nullptr;  // not owned; set only by Assign
  // Declared image first so the mask is released before the image.
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TBitmap> alphaBitmap_;
};

}  // namespace talvo
