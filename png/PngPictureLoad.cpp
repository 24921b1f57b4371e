// Loading side of TDUVOZA and its registration with the picture container.
#include "platform/ScopeExit.h"
#include "platform/image/Picture.h"
#include "png/PngPicture.h"
#include "png/read/PngReadStream.h"

namespace talvo {
namespace {

inline constexpr const char* kPngExtension = "png";
inline constexpr const char* kPngDescription = "PNG Format";

// The values a finished read hands back to the picture (Interlace aside). A
// failed read hands back nothing: the picture keeps the values it had.
void TakeDecodedValues(TDUVOZA& picture, const TDUVOZAReadStream& decoder) {
  picture.Metadata() = decoder.Metadata;
  picture.HasAlpha = decoder.HasAlpha;
  picture.BitDepth = decoder.BitDepth;
}

}  // namespace

void TDUVOZA::LoadFromStream(TStream& stream) {
  TDUVOZAReadStream decoder;
  decoder.OnDecodeRow = OnDecodeRow;
  decoder.OnKeyRequest = OnKeyRequest;
  decoder.PresetKey = KeyText;
  decoder.SkipMacBinary = SkipMacBinary;
  decoder.Allow16BitRGB = Use16BitOutput;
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
