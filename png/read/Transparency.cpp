// The PNG decoder's bitmap set-up and its transparency finish: grey palettes,
// the palette alpha analysis, the alpha mask, and the transparent colour.
#include "png/PngFormat.h"
#include "png/SFunc.h"
#include "png/read/PngReadStream.h"

namespace talvo {

void TDUVOZAReadStream::SetupBitmap() {
  if (ColorClass == png::kColorTypeGray && BitsPerPixel <= 8)
    PaletteCount = MakeGrayPalette(GetPaletteBuffer(), BitDepth);
  if (Metadata.TransparentColor == kPaletteAlphaPending) AnalysePaletteAlpha();
  TRURCustomGraphicReadStream::SetupBitmap();
  if (NoBitmap || !(HasAlpha || NeedMask) || !AlphaBitmap) return;
  TRGBQuad grey[kMaxPaletteEntries];
  const int count = MakeGrayPalette(grey, 8);
  AlphaBitmap->MakeEmpty();
  AlphaBitmap->SetTransparent(false);
  AlphaBitmap->SetPixelFormat(TPixelFormat::pf8bit);
  AlphaBitmap->SetSize(bitmap_->Width(), bitmap_->Height());
  AlphaBitmap->SetPalette(CreatePaletteFromQuads(grey, count));
  MaskTarget = AlphaBitmap;
}

// One fully transparent entry among 255 opaque ones becomes a transparent
// palette index; any other table needs an alpha mask.
void TDUVOZAReadStream::AnalysePaletteAlpha() {
  int transparent = 0;
  int opaque = 0;
  int lastTransparent = 0;
  for (int i = 0; i < kMaxPaletteEntries; ++i) {
    const std::uint8_t alpha = PaletteAlpha[static_cast<std::size_t>(i)];
    if (alpha == 0) {
      ++transparent;
      lastTransparent = i;
    } else if (alpha == 255) {
      ++opaque;
    } else {
      break;
    }
  }
  if (transparent == 1 && opaque == kMaxPaletteEntries - 1) {
    Metadata.TransparentColor = PaletteIndexColor(lastTransparent);
  } else {
    Metadata.TransparentColor = clNone;
    NeedMask = true;
  }
}

void TDUVOZAReadStream::FinishTransparency() {
  // Without image data the analysis has not run yet; the interim value never
  // leaves the decoder.
  if (Metadata.TransparentColor == kPaletteAlphaPending) AnalysePaletteAlpha();
  if (!NoBitmap && !EndOfData && !Stopped && !HasAlpha && Metadata.TransparentColor != clNone) {
    bitmap_->SetTransparent(true);
    bitmap_->SetTransparentColor(Metadata.TransparentColor);
  }
  if (NeedMask && MaskTarget) BuildPaletteAlphaMask();
}

void TDUVOZAReadStream::BuildPaletteAlphaMask() {
  std::uint8_t maskValue[kMaxPaletteEntries];
  for (int i = 0; i < kMaxPaletteEntries; ++i)
    maskValue[i] = static_cast<std::uint8_t>(255 - PaletteAlpha[static_cast<std::size_t>(i)]);
  const int width = bitmap_->Width();
  for (int y = 0; y < bitmap_->Height(); ++y) {
    const std::uint8_t* row = bitmap_->ScanLine(y);
    std::uint8_t* mask = MaskTarget->ScanLine(y);
    switch (BitsPerPixel) {
      case 1:
        for (int x = 0; x < width; ++x) mask[x] = maskValue[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int x = 0; x < width; ++x) mask[x] = maskValue[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        break;
      default:
        for (int x = 0; x < width; ++x) mask[x] = maskValue[row[x]];
    }
  }
  HasAlpha = true;
}

}  // namespace talvo
