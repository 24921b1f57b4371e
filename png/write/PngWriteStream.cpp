/*
 * Encodes one bitmap as a PNG stream, with an optional 8-bit mask turned into alpha. WriteImage
 * drives a fixed chunk order: IHDR first, because it fixes format_, which the later writers read;
 * PLTE before bKGD and tRNS, because PaletteIndexFor only accepts indices below
 * paletteEntriesWritten_. Rows pass through ConvertRow into rows_ and then to writer_, whose
 * output callback frames each compressed block as an IDAT chunk. Per-write state is reset at the
 * start of each write and released at its end.
 */
#include "png/write/PngWriteStream.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ImageSize.h"
#include "png/PixelFormatBits.h"
#include "png/PngError.h"
#include "png/PngFormat.h"
#include "png/PngMessages.h"
#include "png/SFunc.h"
#include "png/write/RowConvert.h"

namespace talvo {
namespace {

constexpr std::size_t kMaxKeywordLength = 79;
// Largest value of a four-byte unsigned field of a chunk (2^31 - 1).
constexpr double kMaxChunkValue = 2147483647.0;

// Fields are checked only against ranges, so day 31 is accepted in any month, and second 60 allows
// a leap second.
bool IsValidTime(const TPngTimeRecord& t) {
  return t.Year != 0 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= 31 && t.Hour <= 23 && t.Minute <= 59 &&
         t.Second <= 60;
}

// The passes of one write: the whole image, or the seven of Adam7.
std::vector<png::Adam7Pass> PassesFor(bool interlaced) {
  // One pass starting at 0 and stepping 1 in both directions covers the whole image with the same
  // row loop that Adam7 uses.
  if (!interlaced) return {png::Adam7Pass{0, 0, 1, 1}};
  return {png::kAdam7.begin(), png::kAdam7.end()};
}

// Each 8-bit channel goes into a two-byte big-endian field, the RGB form that bKGD and tRNS take
// at bit depth 8.
void Store16Triple(std::uint8_t* out, TColor c) {
  png::StoreBE16(out, RedOf(c));
  png::StoreBE16(out + 2, GreenOf(c));
  png::StoreBE16(out + 4, BlueOf(c));
}

}  // namespace

TDUVOZAWriteStream::TDUVOZAWriteStream()
    : writer_([this](std::span<const std::uint8_t> data) {
        WriteChunk(png::kChunkIDAT, data.data(), static_cast<std::uint32_t>(data.size()));
        return 0;
      }) {}

TDUVOZAWriteStream::~TDUVOZAWriteStream() = default;

void TDUVOZAWriteStream::SetIDATSize(std::int32_t size) {
  if (size < kMinIDATSize || size > kMaxIDATSize) throw EDUVOZA(messages::kPngIDATSizeParam);
  idatSize_ = size;
}

void TDUVOZAWriteStream::WriteChunk(std::uint32_t type, const std::uint8_t* data, std::uint32_t length) {
  WriteLongBE(length);
  WriteLongBE(type);
  std::uint8_t typeBytes[4];
  png::StoreBE32(typeBytes, type);
  // The CRC covers the four type bytes and then the data, but not the length field; a chunk
  // without data still gets the CRC of its type.
  uLong crc = crc32(0L, typeBytes, 4);
  if (data != nullptr && length > 0) {
    crc = crc32(crc, data, length);
    WriteBytes(data, length);
  }
  WriteLongBE(static_cast<std::uint32_t>(crc));
}

void TDUVOZAWriteStream::WriteImage() {
  acceptedMask_ = nullptr;
  format_ = TPngOutputFormat{};
  // Releases the row writer and the row buffers on every exit: a normal end, a stop request or an
  // exception.
  struct Cleanup {
    TDUVOZAWriteStream& self;
    ~Cleanup() {
      self.writer_.Release();
      self.rows_.reset();
    }
  } cleanup{*this};

  TBitmap& bitmap = SourceBitmap();
  if (bitmap.Empty()) throw EDUVOZA(messages::kPngEmptyImage);
  sourceBits_ = PixelFormatToBits(bitmap.PixelFormat());
  // The mask is taken only when it is a different bitmap of the same size and is 8-bit. Whether it
  // is actually used is settled later by the format decision.
  if (AlphaBitmap != nullptr && AlphaBitmap != &bitmap && !AlphaBitmap->Empty() &&
      AlphaBitmap->Width() == bitmap.Width() && AlphaBitmap->Height() == bitmap.Height() &&
      AlphaBitmap->PixelFormat() == TPixelFormat::pf8bit)
    acceptedMask_ = AlphaBitmap;

  ProgressStart();
  ProgressStage(1, 10, 30);
  if (WriteSignature) WriteBytes(png::kSignature.data(), png::kSignature.size());
  // IHDR must come first: it fixes format_, which the sBIT, PLTE, bKGD, tRNS and row writers all
  // read.
  WriteHeaderChunk();
  WriteTimeChunk();
  WriteTextChunk(png::kCommentKeyword, Comment);
  WriteTextChunk("Software", kSoftwareText);
  WritePrivateChunk();
  if (GifControl != nullptr &&
      std::any_of(GifControl->begin(), GifControl->end(), [](std::uint8_t b) { return b != 0; }))
    WriteChunk(png::kChunkgIFg, GifControl->data(), 4);
  WriteGammaAndChromaticity();
  WriteSignificantBitsChunk();
  // PLTE goes after gAMA, cHRM and sBIT and before bKGD and tRNS, as PNG orders them. It also sets
  // paletteEntriesWritten_, which bKGD and tRNS check their indices against.
  WritePaletteChunk();
  WriteBackgroundChunk();
  WriteTransparencyChunk();
  WritePhysicalChunk();
  ProgressStep(10);
  // After a stop the stream ends without IEND, and the cleanup still frees the buffers.
  if (Stopped) return;
  WriteImageData();
  if (Stopped) return;
  WriteChunk(png::kChunkIEND, nullptr, 0);
  ProgressEnd();
}

void TDUVOZAWriteStream::WriteHeaderChunk() {
  const TBitmap& bitmap = SourceBitmap();
  // The row conversion widens 15- and 16-bit pixels to 8-bit RGB, so those sources decide the
  // format as 24-bit ones.
  const int effective = sourceBits_ == 15 || sourceBits_ == 16 ? 24 : sourceBits_;
  format_ = DecideOutputFormat(effective, Grayscale, acceptedMask_ != nullptr, !bitmap.Palette().Empty());
  // A mask the chosen format cannot carry is dropped. For example, an indexed colour source with a
  // mask still becomes a palette image without alpha.
  if (!format_.AlphaOutput) acceptedMask_ = nullptr;
  std::uint8_t data[13];
  png::StoreBE32(data, static_cast<std::uint32_t>(bitmap.Width()));
  png::StoreBE32(data + 4, static_cast<std::uint32_t>(bitmap.Height()));
  data[8] = format_.BitDepth;
  data[9] = format_.ColorType;
  data[10] = 0;  // compression method
  data[11] = 0;  // filter method
  data[12] = Interlace == 1 ? png::kInterlaceAdam7 : png::kInterlaceNone;
  WriteChunk(png::kChunkIHDR, data, sizeof data);
}

void TDUVOZAWriteStream::WriteTimeChunk() {
  TPngTimeRecord t;
  if (StampCurrentTime)
    t = CurrentUtcTimeRecord();
  else if (ModifiedTime != nullptr)
    t = *ModifiedTime;
  else
    return;
  if (!IsValidTime(t)) return;
  // The year is stored big-endian in two bytes, followed by month, day, hour, minute and second,
  // one byte each.
  const std::uint8_t data[7] = {static_cast<std::uint8_t>(t.Year >> 8),
                                static_cast<std::uint8_t>(t.Year),
                                t.Month,
                                t.Day,
                                t.Hour,
                                t.Minute,
                                t.Second};
  WriteChunk(png::kChunktIME, data, sizeof data);
}

void TDUVOZAWriteStream::WriteTextChunk(const std::string& keyword, const std::string& text) {
  if (text.empty() || keyword.size() > kMaxKeywordLength) return;
  std::vector<std::uint8_t> data(keyword.begin(), keyword.end());
  data.push_back(0);
  data.insert(data.end(), text.begin(), text.end());
  WriteChunk(png::kChunktEXt, data.data(), static_cast<std::uint32_t>(data.size()));
}

void TDUVOZAWriteStream::WritePrivateChunk() {
  // The indexed-as-grey flag (byte 5) is never set by this encoder.
  const std::uint8_t data[8] = {'R', 'U', 'R', '3', static_cast<std::uint8_t>(HookActive() ? 1 : 0), 0, 0, 0};
  WriteChunk(png::kChunktpNG, data, sizeof data);
}

void TDUVOZAWriteStream::WriteGammaAndChromaticity() {
  // Gamma is stored times 100000 and truncated, so 0.45455 becomes 45455. Zero, negative or too
  // large values write no gAMA.
  const double gamma = std::trunc(Gamma * 100000);
  if (gamma > 0 && gamma <= kMaxChunkValue) {
    std::uint8_t data[4];
    png::StoreBE32(data, static_cast<std::uint32_t>(gamma));
    WriteChunk(png::kChunkgAMA, data, sizeof data);
  }
  if (Chromaticity != nullptr && (*Chromaticity)[0] != 0 && (*Chromaticity)[1] != 0) {
    std::uint8_t data[32];
    for (std::size_t i = 0; i < 8; ++i) png::StoreBE32(data + 4 * i, (*Chromaticity)[i]);
    WriteChunk(png::kChunkcHRM, data, sizeof data);
  }
}

void TDUVOZAWriteStream::WriteSignificantBitsChunk() {
  std::uint32_t bits = SignificantBits;
  if (sourceBits_ == 15 || sourceBits_ == 16) {
    // For 15- and 16-bit sources, SignificantBits is replaced by the real channel depths: 5,5,5 or
    // 5,6,5, plus 8 for alpha. For example, 16 bits with alpha packs to 0x08050605, with byte 0
    // being red.
    bits = 5u | (sourceBits_ == 15 ? 5u : 6u) << 8 | 5u << 16;
    if (format_.AlphaOutput) bits |= 8u << 24;
  }
  // Zero, or a value with the top bit set, means none; grey output never gets sBIT here.
  if (static_cast<std::int32_t>(bits) <= 0 || format_.GrayOutput) return;
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  const std::uint32_t length = format_.AlphaOutput ? 4 : 3;
  // Every sample is 8 bits deep: a count of 0 or above 8 would make the chunk invalid.
  if (std::any_of(data, data + length, [](std::uint8_t b) { return b == 0 || b > 8; })) return;
  WriteChunk(png::kChunksBIT, data, length);
}

void TDUVOZAWriteStream::WritePaletteChunk() {
  paletteEntriesWritten_ = 0;
  const TPalette& palette = SourceBitmap().Palette();
  // Only palette output writes PLTE: grey output and sources deeper than 8 bits have no palette
  // chunk.
  if (format_.GrayOutput || format_.EffectiveBits > 8 || palette.Empty()) return;
  // Entries past 2^depth could never be used and would make the chunk invalid.
  const int count = std::min({palette.Count(), kMaxPaletteEntries, 1 << format_.EffectiveBits});
  // Each entry takes three bytes; for example, a 4-bit source whose palette holds 256 entries
  // writes 16 entries, 48 bytes.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    data[3 * i] = palette[i].peRed;
    data[3 * i + 1] = palette[i].peGreen;
    data[3 * i + 2] = palette[i].peBlue;
  }
  WriteChunk(png::kChunkPLTE, data.data(), static_cast<std::uint32_t>(data.size()));
  // This is set only after the chunk is out, so a skipped PLTE leaves 0 and every later index
  // lookup fails.
  paletteEntriesWritten_ = count;
}

std::uint16_t TDUVOZAWriteStream::GraySample(TColor color) const {
  const TPalette& palette = SourceBitmap().Palette();
  if (IsPaletteIndexColor(color) && sourceBits_ <= 8) {
    // Without a palette the indices are the grey levels themselves.
    if (palette.Empty()) return static_cast<std::uint16_t>((color & 0xFF) & ((1 << sourceBits_) - 1));
    // Index colours of sources 8 bits deep or shallower are resolved through the palette before
    // the grey level is taken.
    color = GetPaletteColor(palette, color & 0xFF);
  }
  const std::uint8_t g = GrayLevel(RedOf(color), GreenOf(color), BlueOf(color));
  // The level is scaled to the output depth. For example, (200,200,200) gives 200, which is 12 at
  // 4 bits and 1 at 1 bit.
  if (sourceBits_ == 1) return g >= 128 ? 1 : 0;
  if (sourceBits_ == 4) return static_cast<std::uint16_t>(g >> 4);
  return g;
}

int TDUVOZAWriteStream::PaletteIndexFor(TColor color) const {
  const int index = IsPaletteIndexColor(color) ? (color & 0xFF) : NearestPaletteColor(SourceBitmap().Palette(), color);
  // An index past the written palette would make bKGD or tRNS invalid.
  return index >= 0 && index < paletteEntriesWritten_ ? index : -1;
}

std::vector<std::uint8_t> TDUVOZAWriteStream::ColorChunkData(TColor color, bool alphaTable) const {
  std::vector<std::uint8_t> data;
  if (format_.GrayOutput) {
    data.resize(2);
    png::StoreBE16(data.data(), GraySample(color));
  } else if (sourceBits_ <= 8) {
    const int index = PaletteIndexFor(color);
    if (index < 0) return data;
    if (alphaTable) {
      // Every entry up to the index opaque, the index itself fully transparent.
      data.assign(static_cast<std::size_t>(index) + 1, 255);
      // Index 3, for example, gives the table 255, 255, 255, 0.
      data.back() = 0;
    } else {
      data.push_back(static_cast<std::uint8_t>(index));
    }
  } else {
    data.resize(6);
    Store16Triple(data.data(), color);
  }
  return data;
}

void TDUVOZAWriteStream::WriteBackgroundChunk() {
  if (BackgroundColor == clNone) return;
  const auto data = ColorChunkData(BackgroundColor, false);
  if (!data.empty()) WriteChunk(png::kChunkbKGD, data.data(), static_cast<std::uint32_t>(data.size()));
}

void TDUVOZAWriteStream::WriteTransparencyChunk() {
  // PNG allows no tRNS with alpha output, so the transparent colour is dropped.
  if (format_.AlphaOutput || TransparentColor == clNone) return;
  const auto data = ColorChunkData(TransparentColor, true);
  if (!data.empty()) WriteChunk(png::kChunktRNS, data.data(), static_cast<std::uint32_t>(data.size()));
}

void TDUVOZAWriteStream::WritePhysicalChunk() {
  if (PhysX <= 0 || PhysY <= 0) return;
  std::uint32_t x = static_cast<std::uint32_t>(PhysX);
  std::uint32_t y = static_cast<std::uint32_t>(PhysY);
  // PhysUnit 1 writes per-metre values as given. Any unit other than 1 or 2 writes unit 0, an
  // aspect ratio only.
  std::uint8_t unit = PhysUnit == 1 ? 1 : 0;
  if (PhysUnit == 2) {
    unit = 1;
    // Unit 2 values are scaled by 10000/254 to per metre, so 72 becomes 2834.6, truncated to 2834.
    const double perMetreX = std::trunc(PhysX * 100.0 / 254 * 100);
    const double perMetreY = std::trunc(PhysY * 100.0 / 254 * 100);
    // Per-metre values past the format's 31-bit range: no chunk, as for gAMA.
    if (perMetreX > kMaxChunkValue || perMetreY > kMaxChunkValue) return;
    x = static_cast<std::uint32_t>(perMetreX);
    y = static_cast<std::uint32_t>(perMetreY);
  }
  std::uint8_t data[9];
  png::StoreBE32(data, x);
  png::StoreBE32(data + 4, y);
  data[8] = unit;
  WriteChunk(png::kChunkpHYs, data, sizeof data);
}

void TDUVOZAWriteStream::WriteImageData() {
  const TBitmap& bitmap = SourceBitmap();
  // A bitmap that exists has a row size that fits.
  const auto rowBytes = AlignedRowBytes(bitmap.Width(), format_.PngBitsPerPixel).value();
  rows_ = std::make_unique<TRowBlock>(static_cast<std::size_t>(rowBytes));
  // The grey map is needed, and rebuilt, only for grey output of indexed sources.
  if (format_.GrayOutput && sourceBits_ <= 8) grayMap_ = BuildGrayMap(bitmap.Palette(), sourceBits_);
  writer_.Init(DeflateLevel(CompressionLevel), idatSize_);
  writer_.FilterMode = FilterMode;
  writer_.PngBitsPerPixel = format_.PngBitsPerPixel;
  writer_.SourceBits = format_.EffectiveBits;
  try {
    WriteRows();
  } catch (...) {
    // Complete the compressed data written so far; a second failure of the
    // target must not hide the first.
    try {
      writer_.Finish();
    } catch (...) {
    }
    writer_.Release();
    rows_.reset();
    throw;
  }
  writer_.Finish();
  writer_.Release();
  rows_.reset();
}

void TDUVOZAWriteStream::WriteRows() {
  const TBitmap& bitmap = SourceBitmap();
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const auto passes = PassesFor(Interlace == 1);
  std::int64_t totalRows = 0;
  // The total rows across all passes set the progress range.
  for (const auto& pass : passes) totalRows += png::Adam7PassSize(height, pass.yStart, pass.yStep);
  ProgressStage(1, static_cast<std::int32_t>(totalRows), 0);

  TRowConversion conversion;
  conversion.SourceBits = sourceBits_;
  conversion.GrayOutput = format_.GrayOutput;
  conversion.AlphaOutput = format_.AlphaOutput;
  conversion.GrayMap = &grayMap_;
  std::int32_t k = 1;
  for (const auto& pass : passes) {
    const int passWidth = png::Adam7PassSize(width, pass.xStart, pass.xStep);
    const int passHeight = png::Adam7PassSize(height, pass.yStart, pass.yStep);
    if (passWidth == 0 || passHeight == 0) continue;
    conversion.First = pass.xStart;
    conversion.Step = pass.xStep;
    conversion.Count = passWidth;
    // The extra byte is the filter-type byte that starts each PNG row.
    const int rowLength = ConvertedRowBytes(conversion, format_.PngBitsPerPixel) + 1;
    writer_.RowLength = rowLength;
    // Each pass starts with a zero prior row, because PNG filters treat the first row of every
    // pass that way.
    std::memset(rows_->Prior(), 0, static_cast<std::size_t>(rowLength));
    for (int y = pass.yStart; y < height; y += pass.yStep) {
      const std::uint8_t* mask = format_.AlphaOutput ? acceptedMask_->ScanLine(y) : nullptr;
      ConvertRow(conversion, bitmap.ScanLine(y), mask, rows_->Current());
      if (HookActive()) OnEncodeRow(*this, rows_->Current(), rowLength - 1, k - 1, KeyText);
      if (writer_.Row(*rows_) < 0) throw EDUVOZA(messages::kPngWriteError);
      // The finished row becomes the prior row that Up, Average and Paeth filtering of the next
      // row read.
      rows_->SwapCurrentAndPrior();
      // Progress is reported at k = 2, 6, 10 and so on, or on every row of images under 4 rows
      // high.
      if (k % 4 == 2 || height < 4) ProgressStep(k);
      ++k;
      if (Stopped) return;
    }
  }
}

}  // namespace talvo
