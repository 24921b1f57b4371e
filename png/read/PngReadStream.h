#pragma once
// TDUVOZAReadStream, the PNG decoder: a PNG stream into a bitmap and alpha mask.
// It checks the signature, walks the
// chunks, validates the header, sets up the target bitmap (and the alpha mask,
// bytes 255 - alpha) at the first image data chunk, inflates and unfilters the
// rows, places them through the Adam7 passes, converts them to bitmap rows and
// finally applies palette or colour transparency.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/Color.h"
#include "png/PngTypes.h"
#include "png/read/BufferedReadStream.h"
#include "png/read/Inflate.h"
#include "png/read/RowConvert.h"

namespace talvo {

// Metadata.TransparentColor while a palette alpha table waits for analysis.
inline constexpr TColor kPaletteAlphaPending = 0x01FFFFFF;

// Bits of TDUVOZAReadStream::ChunkFlags.
inline constexpr std::uint8_t kHeaderSeen = 1;
inline constexpr std::uint8_t kImageDone = 2;
inline constexpr std::uint8_t kEndSeen = 4;
inline constexpr std::uint8_t kPaletteSeen = 8;
inline constexpr std::uint8_t kPrivateSeen = 16;

class TDUVOZAReadStream : public TRURCustomGraphicReadStream {
 public:
  TDUVOZAReadStream();
  ~TDUVOZAReadStream() override;

  // ---- set by the picture object before ReadFromStream ----
  TBitmap* AlphaBitmap = nullptr;  // not owned; none drops the alpha values
  bool Allow16BitRGB = false;
  std::string PresetKey;
  TKeyRequestEvent OnKeyRequest;
  TDecodeRowEvent OnDecodeRow;

  // ---- results, read by the picture object afterwards ----
  // The values of the chunks found; Grayscale tells a grey image.
  TPngMetadata Metadata;
  std::string KeyText;
  bool HasAlpha = false;
  bool NeedMask = false;
  std::int32_t InterlaceMethod = 0;
  std::int32_t ColorClass = -1;  // 0 grey, 2 RGB, 3 palette; -1 before the header
  std::array<std::uint8_t, 256> PaletteAlpha{};
  std::int32_t SourceBitsPerPixel = 0;
  std::int32_t ChunkRemaining = 0;
  std::uint32_t ChunkType = 0;
  std::uint8_t ChunkFlags = 0;
  TBitmap* MaskTarget = nullptr;  // the alpha bitmap in use for this read, or none

  // True once the first image data chunk has been decoded (or skipped in a
  // header-only read).
  bool ImageDataSeen() const { return (ChunkFlags & kImageDone) != 0; }

 protected:
  void ReadImage() override;
  void SetupBitmap() override;

 private:
  struct TRowBlock;

  void ResetResults();
  void ChunkLoop();
  void DispatchChunk();
  void SkipChunkRest();
  // The chunk's data holds at least count more bytes.
  bool ChunkHolds(std::int32_t count) const { return ChunkRemaining >= count; }

  void ReadHeader();
  void ReadPalette();
  void ReadTransparency();
  void ReadBackground();
  void ReadGamma();
  void ReadChromaticity();
  void ReadSignificantBits();
  void ReadPhysicalSize();
  void ReadTime();
  void ReadGifControl();
  void ReadComment();
  void ReadPrivate();
  // Grey sample (one word) or RGB samples (three words) as a colour value.
  TColor ReadSampleColor();

  void ReadImageData();
  void SelectRowConverters();
  void CheckImageSize() const;
  void CheckCompressedDataSuffices() const;
  void AllocRowBuffers();
  void FreeRowBuffers();
  void DecodeRows();
  int FeedImageData(TPNGInflater& inflater);

  void AnalysePaletteAlpha();
  void FinishTransparency();
  void BuildPaletteAlphaMask();

  TPNGInflater inflater_;
  std::unique_ptr<TRowBlock> rowBlock_;
  bool alphaChannel_ = false;     // the rows carry alpha samples (colour types 4 and 6)
  std::int32_t sampleDepth_ = 0;  // bits per sample as the header gives them
  TRowConverter rowConverter_ = nullptr;
  TRowPlacer passPlacer_ = nullptr;
  int lastPass_ = 0;
};

}  // namespace talvo
