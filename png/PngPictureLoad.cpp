// Loading side of TDUVOZA and its registration with the picture container.
#include "platform/Picture.h"
#include "png/PngPicture.h"
#include "platform/ScopeExit.h"
#include "png/read/PngReadStream.h"

namespace talvo {
namespace {

inline constexpr const char* kPngExtension = "png";
inline constexpr const char* kPngDescription = "PNG Format";

// The records every load lends the decoder, which clears and fills them in place.
void LendRecords(TDUVOZAReadStream& decoder, TPngTimeRecord& time, TPngChromaticity& chroma, TPngGifControl& gif) {
  decoder.TimeRecord = &time;
  decoder.ChromaRecord = &chroma;
  decoder.GifControlRecord = &gif;
}

// The values a finished read hands back to the picture (Interlace aside).
void TakeDecodedValues(TDUVOZA& picture, const TDUVOZAReadStream& decoder) {
  picture.HasAlpha = decoder.HasAlpha;
  picture.Comment = decoder.Comment;
  picture.BackgroundColor = decoder.BackgroundColor;
  picture.TransparentColor = decoder.TransparentColor;
  picture.Gamma = decoder.Gamma;
  picture.PhysUnit = static_cast<std::uint8_t>(decoder.ResolutionUnit);
  picture.PhysX = decoder.ResolutionX;
  picture.PhysY = decoder.ResolutionY;
  picture.SignificantBits = decoder.SignificantBits;
  picture.BitDepth = decoder.BitDepth;
  picture.Grayscale = decoder.IsGray;
}

}  // namespace

void TDUVOZA::LoadFromStream(TStream& stream) {
  TDUVOZAReadStream decoder;
  decoder.OnDecodeRow = OnDecodeRow;
  decoder.OnKeyRequest = OnKeyRequest;
  decoder.PresetKey = KeyText;
  decoder.SkipMacBinary = SkipMacBinary;
  decoder.Allow16BitRGB = Use16BitOutput;
  LendRecords(decoder, ModifiedTime, Chromaticity, GifControl);
  alphaBitmap_->MakeEmpty();
  decoder.AlphaBitmap = &Mask();

  // The picture's progress handler serves the read; the bitmap's own comes back on every path.
  TBitmap& image = Image();
  const bool swapProgress = static_cast<bool>(OnProgress);
  TProgressEvent own;
  if (swapProgress) {
    own = std::move(image.OnProgress);
    image.OnProgress = OnProgress;
  }
  const ScopeExit restore([&] {
    if (swapProgress) image.OnProgress = std::move(own);
  });
  decoder.ReadFromStream(&image, stream, 0);

  Interlace = static_cast<std::uint8_t>(decoder.InterlaceMethod);
  TakeDecodedValues(*this, decoder);
  SyncTransparency(Image());
}

void TDUVOZA::ReadData(TStream& stream) {
  externalImage_ = nullptr;
  externalMask_ = nullptr;
  TDUVOZAReadStream decoder;
  LendRecords(decoder, ModifiedTime, Chromaticity, GifControl);
  alphaBitmap_->MakeEmpty();
  decoder.AlphaBitmap = alphaBitmap_.get();
  decoder.ReadFromStream(bitmap_.get(), stream, 0);
  TakeDecodedValues(*this, decoder);
  SyncTransparency(*bitmap_);
  Changed();
}

// A repeated registration replaces the entry with an identical one, so calling
// this any number of times, from any thread, leaves one ".png" entry.
void TDUVOZA::Register() {
  TPicture::RegisterFileFormat(kPngExtension, kPngDescription, [] { return std::make_unique<TDUVOZA>(); });
}

void TDUVOZA::Unregister() { TPicture::UnregisterFileFormat(kPngExtension); }

}  // namespace talvo
