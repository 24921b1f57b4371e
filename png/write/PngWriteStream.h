#pragma once
// TDUVOZAWriteStream, the PNG encoder: a bitmap and alpha mask into a PNG stream.
// It writes one bitmap (and optionally an 8-bit alpha mask
// holding 255 - alpha) as a complete PNG file: signature, header, ancillary
// chunks, IDAT chunks of IDATSize bytes each but the last, IEND.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Color.h"
#include "png/PngTypes.h"
#include "png/write/BufferedWriteStream.h"
#include "png/write/Deflate.h"
#include "png/write/Filter.h"
#include "png/write/OutputFormat.h"

namespace talvo {

class TDUVOZAWriteStream : public TRURCustomGraphicWriteStream {
 public:
  static constexpr std::int32_t kMinIDATSize = 256;
  static constexpr std::int32_t kMaxIDATSize = 100000;
  static constexpr const char* kSoftwareText = "DUVOZA ver 3.4";

  TDUVOZAWriteStream();
  ~TDUVOZAWriteStream() override;

  // Accepts 256 to 100000; raises EDUVOZA and keeps the old size otherwise.
  void SetIDATSize(std::int32_t size);
  std::int32_t IDATSize() const { return idatSize_; }

  // Frames one chunk: length, type, data, CRC-32 of type and data.
  void WriteChunk(std::uint32_t type, const std::uint8_t* data, std::uint32_t length);

  std::int32_t CompressionLevel = -1;  // zlib level 0-9; anything else zlib's default
  std::int32_t FilterMode = 1;         // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Average, 5 Paeth; above 5 as 1
  std::int32_t Interlace = 0;          // 1 Adam7; any other value writes no interlace
  // The values written beside the pixels; a default record writes no
  // optional chunk but the texts and the private one.
  TPngMetadata Metadata;
  std::string KeyText;
  // Mask candidate (not owned): used when it is 8-bit, of the source's size and not the source.
  const TBitmap* AlphaBitmap = nullptr;
  bool WriteSignature = true;
  bool StampCurrentTime = true;  // write the current time instead of Metadata's
  TEncodeRowEvent OnEncodeRow;

 protected:
  void WriteImage() override;

 private:
  void WriteHeaderChunk();
  void WriteTimeChunk();
  void WriteTextChunk(const std::string& keyword, const std::string& text);
  void WritePrivateChunk();
  void WriteGammaAndChromaticity();
  void WriteSignificantBitsChunk();
  void WritePaletteChunk();
  void WriteBackgroundChunk();
  void WriteTransparencyChunk();
  void WritePhysicalChunk();
  void WriteImageData();
  void WriteRows();
  // Grey sample of a colour at the output depth (bKGD and tRNS of grey output).
  std::uint16_t GraySample(TColor color) const;
  // Palette index for a colour of an indexed source, or -1.
  int PaletteIndexFor(TColor color) const;
  // bKGD or tRNS data for a colour (alphaTable: the tRNS form for palettes);
  // empty when the colour names no usable palette entry.
  std::vector<std::uint8_t> ColorChunkData(TColor color, bool alphaTable) const;
  bool HookActive() const { return !KeyText.empty() && static_cast<bool>(OnEncodeRow); }

  std::int32_t idatSize_ = 32768;
  TDeflateRowWriter writer_;
  std::unique_ptr<TRowBlock> rows_;
  TPngOutputFormat format_;
  const TBitmap* acceptedMask_ = nullptr;
  int sourceBits_ = 24;
  int paletteEntriesWritten_ = 0;
  std::array<std::uint8_t, 256> grayMap_{};
};

}  // namespace talvo
