// The PNG decoder's chunk loop, chunk handlers and header validation.
// Image data (rows, passes, feed) lives in png/read/ImageData.cpp, the bitmap
// set-up and transparency in png/read/Transparency.cpp.
#include "png/read/PngReadStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ScopeExit.h"
#include "png/PngError.h"
#include "png/PngFormat.h"
#include "png/PngMessages.h"
#include "png/ProgressStages.h"

namespace talvo {
namespace {

// The tag a tpNG chunk must start with before its flag byte is read.
inline constexpr std::uint32_t kPrivateMarker = png::ChunkType("RUR3");

// A sample of the given depth as an 8-bit level: 16-bit samples keep their
// high byte, 8-bit ones their low byte, and 1-, 2- and 4-bit grey samples are
// scaled to the levels of their grey palette.
std::uint8_t SampleLevel(std::uint16_t sample, int depth) {
  // Example: a 2-bit sample 2 gives top 3 and 2 * 255 / 3 = 170; a 16-bit sample 0x12AB gives
  // 0x12; an 8-bit sample keeps its low byte.
  switch (depth) {
    case 1:
    case 2:
    case 4: {
      const unsigned top = (1u << depth) - 1;
      return static_cast<std::uint8_t>((sample & top) * 255 / top);
    }
    default:
      return static_cast<std::uint8_t>(depth > 8 ? sample >> 8 : sample & 0xFF);
  }
}

}  // namespace

// Clears what a previous read on this object left, so each ReadImage starts with no header seen:
// ColorClass -1 matches no colour type, and PaletteAlpha is all opaque so palette entries beyond a
// short tRNS stay opaque.
void TDUVOZAReadStream::ResetResults() {
  MaskTarget = nullptr;
  Metadata = TPngMetadata{};
  HasAlpha = false;
  NeedMask = false;
  alphaChannel_ = false;
  InterlaceMethod = 0;
  ColorClass = -1;
  KeyText.clear();
  PaletteAlpha.fill(255);
  BitDepth = 0;
  sampleDepth_ = 0;
}

void TDUVOZAReadStream::ReadImage() {
  ProgressStart();
  ProgressStage(stages::kReadChunks);
  ResetResults();

  std::array<std::uint8_t, 8> signature{};
  ReadBytes(signature.data(), static_cast<std::int32_t>(signature.size()));
  // ReadBytes copies nothing on a short source and sets EndOfData, so a file under eight bytes is
  // refused here too.
  if (EndOfData || signature != png::kSignature) throw EDUVOZA(messages::kPngNotPngFormat);

  // The decompressor and the row block are released last, on every path.
  const ScopeExit release([this] {
    InflaterFree(inflater_);
    FreeRowBuffers();
  });
  ChunkLoop();
  // A file without image data gives an empty picture, not what the bitmap held before.
  if (!NoBitmap && !(ChunkFlags & kImageDone)) bitmap_->MakeEmpty();
  FinishTransparency();
  ProgressEnd();
}

void TDUVOZAReadStream::ChunkLoop() {
  // Ends at the data's end, at a stop request or at IEND; chunks after IEND are never read.
  while (!EndOfData && !Stopped && !(ChunkFlags & kEndSeen)) {
    const std::uint32_t length = ReadLongBE();
    ChunkType = ReadLongBE();
    if (EndOfData) break;
    // The unsigned compare also catches lengths with the top bit set, which would turn negative as
    // int32.
    if (length > static_cast<std::uint32_t>(png::kMaxChunkLength)) {
      // A length the format forbids: no chunk boundary can be trusted after it.
      EndOfData = true;
      break;
    }
    ChunkRemaining = static_cast<std::int32_t>(length);
    // Handlers read only part of a chunk and lower ChunkRemaining; SkipChunkRest then consumes the
    // rest, and the CRC read leaves the stream on the next chunk's length field whatever the
    // handler took.
    DispatchChunk();
    SkipChunkRest();
    ReadLongBE();  // the CRC, never verified
  }
}

// Gates each ancillary chunk on where it falls: beforeData means after IHDR and before the image
// data, and beforePalette means that and also before PLTE. A chunk out of place is not an error;
// the loop skips it whole.
void TDUVOZAReadStream::DispatchChunk() {
  const bool header = ChunkFlags & kHeaderSeen;
  const bool imageDone = ChunkFlags & kImageDone;
  const bool paletteSeen = ChunkFlags & kPaletteSeen;
  const bool beforeData = header && !imageDone;
  const bool beforePalette = beforeData && !paletteSeen;
  switch (ChunkType) {
    case png::kChunkIHDR:
      ReadHeader();
      break;
    case png::kChunkIDAT:
      ReadImageData();
      break;
    case png::kChunkIEND:
      ChunkFlags |= kEndSeen;
      break;
    case png::kChunkPLTE:
      if (beforePalette && !Metadata.Grayscale) ReadPalette();
      break;
    case png::kChunktRNS:
      // Types with an alpha channel carry their transparency in the pixels, so tRNS is ignored for
      // them.
      if (beforeData && !alphaChannel_) ReadTransparency();
      break;
    case png::kChunkbKGD:
      if (header) ReadBackground();
      break;
    case png::kChunkgAMA:
      if (beforePalette) ReadGamma();
      break;
    case png::kChunkcHRM:
      // Read only when the length matches exactly, since ReadChromaticity reads a fixed count
      // without ChunkHolds.
      if (beforePalette && ChunkRemaining == png::kChromaticityLength) ReadChromaticity();
      break;
    case png::kChunksBIT:
      if (beforePalette && (ColorClass == png::kColorTypeRGB || ColorClass == png::kColorTypePalette))
        ReadSignificantBits();
      break;
    case png::kChunkpHYs:
      if (beforeData) ReadPhysicalSize();
      break;
    case png::kChunktIME:
      if (ChunkRemaining == png::kTimeLength) ReadTime();
      break;
    case png::kChunkgIFg:
      if (beforePalette && ChunkRemaining == png::kGifControlLength) ReadGifControl();
      break;
    case png::kChunktEXt:
      ReadComment();
      break;
    case png::kChunktpNG:
      // Only the first tpNG before the image data is read; ReadPrivate sets kPrivateSeen even when
      // it returns early.
      if (beforeData && !(ChunkFlags & kPrivateSeen)) ReadPrivate();
      break;
    default:
      break;  // unknown chunks, critical or not, are skipped whole
  }
}

void TDUVOZAReadStream::SkipChunkRest() {
  if (ChunkRemaining > 0) Skip(ChunkRemaining);
  ChunkRemaining = 0;
}

// ---- header ----

void TDUVOZAReadStream::ReadHeader() {
  if (ChunkFlags & kHeaderSeen) throw EDUVOZA(messages::kPngTwoHeaders);
  if (!ChunkHolds(png::kHeaderLength)) throw EDUVOZA(messages::kPngErrorHeaderLength);
  Width = static_cast<std::int32_t>(ReadLongBE());
  Height = static_cast<std::int32_t>(ReadLongBE());
  BitDepth = ReadByte();
  sampleDepth_ = BitDepth;
  const std::uint8_t colorType = ReadByte();
  const std::uint8_t compression = ReadByte();
  const std::uint8_t filter = ReadByte();
  const std::uint8_t interlace = ReadByte();
  ChunkRemaining -= png::kHeaderLength;
  if (EndOfData) {
    // The data ended inside the header: the loop ends quietly, and none of
    // the unchecked fields may pass for the image's size or depth.
    Width = 0;
    Height = 0;
    BitDepth = 0;
    sampleDepth_ = 0;
    return;
  }

  // Bit 2 flags an alpha channel and is stripped for ColorClass: type 6 gives RGB with alpha, type
  // 4 grey with alpha, and 3 stays palette; bits above 2 are dropped by the mask.
  const int type = colorType & 7;
  if (type == 1 || type == 5 || type == 7) throw EDUVOZA(messages::kPngErrorColorType);
  alphaChannel_ = (type & 4) != 0;
  HasAlpha = alphaChannel_;
  ColorClass = alphaChannel_ ? (type & 3) : type;
  Metadata.Grayscale = ColorClass == png::kColorTypeGray;
  // Values 0 and 1 pass for compression, filter and interlace; only interlace 1 changes the decode
  // path, through InterlaceMethod.
  if (compression > 1) throw EDUVOZA(messages::kPngErrorCompression);
  if (filter > 1) throw EDUVOZA(messages::kPngErrorFilter);
  if (interlace > 1) throw EDUVOZA(messages::kPngErrorInterlace);
  InterlaceMethod = interlace;
  // Checked after the cast to int32, so sizes with the top bit set arrive negative and are
  // refused.
  if (Width <= 0 || Height <= 0) throw EDUVOZA(messages::kPngErrorImageSize);
  ChunkFlags |= kHeaderSeen;
  ProgressStep(0);
}

// ---- ancillary chunks ----

void TDUVOZAReadStream::ReadPalette() {
  // Whole entries only, capped at kMaxPaletteEntries: a 10-byte chunk gives 3 entries, and its
  // last byte is skipped with the chunk rest.
  const int count = std::min(ChunkRemaining / 3, kMaxPaletteEntries);
  std::array<std::uint8_t, 3 * kMaxPaletteEntries> rgb{};
  if (count > 0) ReadBytes(rgb.data(), 3 * count);
  TRGBQuad* quads = GetPaletteBuffer();
  for (int i = 0; i < count; ++i) {
    quads[i].rgbRed = rgb[3 * i];
    quads[i].rgbGreen = rgb[3 * i + 1];
    quads[i].rgbBlue = rgb[3 * i + 2];
  }
  ChunkRemaining -= 3 * count;
  PaletteCount = count;
  ChunkFlags |= kPaletteSeen;
  ProgressStep(0);
}

TColor TDUVOZAReadStream::ReadSampleColor() {
  // The header's sample depth: BitDepth turns into the reported pixel depth
  // at the first image data chunk, and bKGD may follow it.
  if (ColorClass == png::kColorTypeGray) {
    const std::uint8_t level = SampleLevel(ReadWordBE(), sampleDepth_);
    ChunkRemaining -= 2;
    return RGBColor(level, level, level);
  }
  // RGB samples are 8 or 16 bits; a 16-bit sample keeps its high byte.
  const int depth = sampleDepth_ > 8 ? 16 : 8;
  const std::uint8_t r = SampleLevel(ReadWordBE(), depth);
  const std::uint8_t g = SampleLevel(ReadWordBE(), depth);
  const std::uint8_t b = SampleLevel(ReadWordBE(), depth);
  ChunkRemaining -= 6;
  return RGBColor(r, g, b);
}

void TDUVOZAReadStream::ReadTransparency() {
  switch (ColorClass) {
    case png::kColorTypeGray:
      if (ChunkHolds(2)) Metadata.TransparentColor = ReadSampleColor();
      break;
    case png::kColorTypeRGB:
      if (ChunkHolds(6)) Metadata.TransparentColor = ReadSampleColor();
      break;
    case png::kColorTypePalette: {
      // Before the palette, or empty: nothing to read, the chunk is ignored.
      const std::int32_t count = std::min(ChunkRemaining, PaletteCount);
      if (count <= 0) return;
      // One alpha byte per palette entry, from the first entry on; a source that ends short copies
      // nothing and sets EndOfData.
      ReadBytes(PaletteAlpha.data(), count);
      ChunkRemaining -= count;
      // Marks that the per-entry alphas still need applying; it also makes CheckImageSize count an
      // 8-bit mask.
      Metadata.TransparentColor = kPaletteAlphaPending;
      break;
    }
    default:
      return;
  }
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadBackground() {
  switch (ColorClass) {
    case png::kColorTypeGray:
      if (!ChunkHolds(2)) return;
      Metadata.BackgroundColor = ReadSampleColor();
      break;
    case png::kColorTypeRGB:
      if (!ChunkHolds(6)) return;
      Metadata.BackgroundColor = ReadSampleColor();
      break;
    case png::kColorTypePalette:
      if (!ChunkHolds(1)) return;
      Metadata.BackgroundColor = PaletteIndexColor(ReadByte());
      ChunkRemaining -= 1;
      break;
    default:
      return;
  }
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadGamma() {
  if (!ChunkHolds(png::kGammaLength)) return;
  // Stored as the gamma times 100000: 45455 gives 0.45455.
  Metadata.Gamma = ReadLongBE() / 100000.0;
  ChunkRemaining -= png::kGammaLength;
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadChromaticity() {
  for (auto& value : Metadata.Chromaticity) value = ReadLongBE();
  ChunkRemaining -= png::kChromaticityLength;
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadSignificantBits() {
  const bool withAlpha = alphaChannel_ && ColorClass == png::kColorTypeRGB;
  if (!ChunkHolds(withAlpha ? 4 : 3)) return;
  const std::uint32_t r = ReadByte();
  const std::uint32_t g = ReadByte();
  const std::uint32_t b = ReadByte();
  // Red goes in the low byte: r 5, g 6, b 5 packs to 0x050605, the value SelectRowConverters takes
  // for 565 output.
  Metadata.SignificantBits = r | (g << 8) | (b << 16);
  ChunkRemaining -= 3;
  if (withAlpha) {
    Metadata.SignificantBits |= static_cast<std::uint32_t>(ReadByte()) << 24;
    ChunkRemaining -= 1;
  }
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadPhysicalSize() {
  if (!ChunkHolds(png::kPhysicalSizeLength)) return;
  Metadata.PhysX = static_cast<std::int32_t>(ReadLongBE());
  Metadata.PhysY = static_cast<std::int32_t>(ReadLongBE());
  Metadata.PhysUnit = ReadByte();
  ChunkRemaining -= png::kPhysicalSizeLength;
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadTime() {
  TPngTimeRecord& time = Metadata.ModifiedTime;
  // No ChunkHolds here: DispatchChunk calls this only when the length is exactly kTimeLength.
  time.Year = ReadWordBE();
  time.Month = ReadByte();
  time.Day = ReadByte();
  time.Hour = ReadByte();
  time.Minute = ReadByte();
  time.Second = ReadByte();
  ChunkRemaining -= png::kTimeLength;
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadGifControl() {
  ReadBytes(Metadata.GifControl.data(), png::kGifControlLength);
  ChunkRemaining -= png::kGifControlLength;
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadComment() {
  if (ChunkRemaining <= 0) return;
  // A length beyond the data cannot be read; do not allocate for it.
  if (ChunkRemaining > GetSize() - GetPosition()) return;
  std::vector<char> data(static_cast<std::size_t>(ChunkRemaining));
  ReadBytes(data.data(), ChunkRemaining);
  ChunkRemaining = 0;
  if (EndOfData) return;
  const auto zero = std::find(data.begin(), data.end(), '\0');
  // The text before the first NUL, or the whole chunk when there is none, must equal
  // kCommentKeyword; other keywords are dropped.
  if (std::string_view(data.data(), static_cast<std::size_t>(zero - data.begin())) != png::kCommentKeyword) return;
  // Needs text after the NUL. Each comment ends with CRLF, and one more CRLF before a later
  // comment leaves a blank line between them.
  if (zero != data.end() && zero + 1 != data.end()) {
    std::string& comment = Metadata.Comment;
    if (!comment.empty()) comment += "\r\n";
    comment.append(zero + 1, data.end());
    comment += "\r\n";
  }
  ProgressStep(0);
}

void TDUVOZAReadStream::ReadPrivate() {
  // Set before any check, so a short or unmarked tpNG still blocks later ones.
  ChunkFlags |= kPrivateSeen;
  if (!ChunkHolds(4)) return;
  const std::uint32_t marker = ReadLongBE();
  ChunkRemaining -= 4;
  if (ChunkRemaining <= 0 || marker != kPrivateMarker) return;
  // A non-zero flag byte loads PresetKey into KeyText and lets OnKeyRequest change it; a non-empty
  // KeyText with OnDecodeRow set makes DecodeRows pass each reconstructed row to that hook.
  if (ReadByte() != 0) {
    KeyText = PresetKey;
    if (OnKeyRequest) OnKeyRequest(*this, KeyText);
  }
  ChunkRemaining -= 1;
  if (ChunkHolds(1)) {
    ReadByte();  // a second flag that does not affect decoding
    ChunkRemaining -= 1;
  }
}

}  // namespace talvo
