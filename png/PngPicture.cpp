/*
 * Implements saving, assignment, resizing, drawing and clipboard transfer for TDUVOZA over Image()
 * and Mask(). These are the external bitmaps when Assign has set them and the owned ones
 * otherwise. Each save builds a fresh encoder and copies options and metadata into it. Each path
 * that replaces the owned bitmap ends in SyncTransparency.
 */
#include "png/PngPicture.h"

#include "platform/image/Canvas.h"
#include "png/write/PngWriteStream.h"

namespace talvo {
namespace {

// Installs a progress handler on a bitmap for a scope and puts the bitmap's
// own back on every path.
class ProgressHandlerSwap {
 public:
  // The bitmap's handler is copied before the new one goes in. The destructor moves it back, so an
  // exception from the writer still restores it.
  ProgressHandlerSwap(TBitmap& bitmap, const TProgressEvent& handler) : bitmap_(bitmap), saved_(bitmap.OnProgress) {
    bitmap_.OnProgress = handler;
  }
  ~ProgressHandlerSwap() { bitmap_.OnProgress = std::move(saved_); }
  ProgressHandlerSwap(const ProgressHandlerSwap&) = delete;
  ProgressHandlerSwap& operator=(const ProgressHandlerSwap&) = delete;

 private:
  TBitmap& bitmap_;
  TProgressEvent saved_;
};

}  // namespace

TDUVOZA::TDUVOZA() : bitmap_(std::make_unique<TBitmap>()), alphaBitmap_(std::make_unique<TBitmap>()) {
  Gamma = 0.45455;
  ModifiedTime = CurrentUtcTimeRecord();
}

TDUVOZA::~TDUVOZA() = default;

void TDUVOZA::SaveToStream(TStream& stream) {
  TDUVOZAWriteStream encoder;
  encoder.CompressionLevel = CompressionLevel;
  encoder.FilterMode = FilterMode;
  encoder.SetIDATSize(IDATSize);
  encoder.Interlace = Interlace;
  encoder.StampCurrentTime = StampCurrentTime;
  encoder.Metadata = Metadata();
  encoder.OnEncodeRow = OnEncodeRow;
  encoder.KeyText = KeyText;
  // Mask() is the external mask when Assign has set one.
  if (HasAlpha) encoder.AlphaBitmap = &Mask();
  TBitmap& image = Image();
  // The swap runs only when the picture has a handler; otherwise the bitmap reports through its
  // own.
  if (OnProgress) {
    const ProgressHandlerSwap swap(image, OnProgress);
    encoder.WriteToStream(image, stream);
  } else {
    encoder.WriteToStream(image, stream);
  }
}

void TDUVOZA::WriteData(TStream& stream) {
  // Checks and writes the owned bitmap rather than Image(), so an external image set by Assign
  // plays no part here.
  if (bitmap_->Empty()) return;
  // Level, filter, IDAT size, interlace, time stamping and the row hook keep
  // the encoder's defaults.
  TDUVOZAWriteStream encoder;
  encoder.Metadata = Metadata();
  if (HasAlpha) encoder.AlphaBitmap = alphaBitmap_.get();
  encoder.WriteToStream(*bitmap_, stream);
}

void TDUVOZA::Assign(const TGraphic& source) {
  // Cleared first, so after assigning a graphic of another class the owned bitmap is the image in
  // use.
  externalImage_ = nullptr;
  if (const auto* picture = dynamic_cast<const TDUVOZA*>(&source)) {
    if (picture != this) {
      bitmap_->Assign(*picture->bitmap_);
      alphaBitmap_->Assign(*picture->alphaBitmap_);
      externalImage_ = picture->externalImage_;
      externalMask_ = picture->externalMask_;
      CompressionLevel = picture->CompressionLevel;
      FilterMode = picture->FilterMode;
      IDATSize = picture->IDATSize;
      Interlace = picture->Interlace;
      StampCurrentTime = picture->StampCurrentTime;
      // The whole record but the frame-control bytes, which stay this picture's.
      const TPngGifControl gifControl = GifControl;
      Metadata() = picture->Metadata();
      GifControl = gifControl;
    }
  } else {
    bitmap_->Assign(source);
  }
  // Runs on both branches, so the picture's transparency follows the owned bitmap after any
  // assignment.
  SyncTransparency(*bitmap_);
}

void TDUVOZA::AssignTo(TGraphic& dest) const { dest.Assign(Image()); }

void TDUVOZA::Draw(TCanvas& canvas, const TRect& rect) const { canvas.StretchDraw(rect, Image()); }

void TDUVOZA::SetWidth(int value) {
  // Empty bitmaps are skipped, so resizing an empty picture only signals a change.
  if (!Image().Empty()) Image().SetWidth(value);
  if (!Mask().Empty()) Mask().SetWidth(value);
  Changed();
}

void TDUVOZA::SetHeight(int value) {
  if (!Image().Empty()) Image().SetHeight(value);
  if (!Mask().Empty()) Mask().SetHeight(value);
  Changed();
}

void TDUVOZA::SetPalette(const TPalette& palette) {
  Image().SetPalette(palette);
  Changed();
}

void TDUVOZA::SetTransparent(bool value) {
  // While SyncTransparency runs, the flag stops the value just read from the bitmap from being
  // written back to it. The comparison skips a write that would change nothing.
  if (!syncingTransparency_ && Image().Transparent() != value) Image().SetTransparent(value);
  TGraphic::SetTransparent(value);
}

void TDUVOZA::LoadFromClipboardFormat(std::uint16_t format, const std::vector<std::uint8_t>& data,
                                      const TPalette& palette) {
  externalImage_ = nullptr;
  bitmap_->LoadFromClipboardFormat(format, data, palette);
  SyncTransparency(*bitmap_);
}

void TDUVOZA::SaveToClipboardFormat(std::uint16_t& format, std::vector<std::uint8_t>& data, TPalette& palette) {
  Image().SaveToClipboardFormat(format, data, palette);
}

void TDUVOZA::SyncTransparency(const TBitmap& source) {
  // PaletteModified is set on every call, whether or not the flags differ.
  PaletteModified = true;
  // When the flags already match, only Changed() runs.
  if (Transparent() == source.Transparent()) {
    Changed();
    return;
  }
  // The guard sets syncingTransparency_ for the call and clears it on exit, even on an exception,
  // so SetTransparent updates only the picture's own flag.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(syncingTransparency_);
  SetTransparent(source.Transparent());
}

}  // namespace talvo
