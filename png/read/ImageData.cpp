// The PNG decoder's image data stage: converter choice, row buffers, the
// compressed-data feed across IDAT chunks, and the row and Adam7 pass walk.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/ScopeExit.h"
#include "platform/image/ImageSize.h"
#include "png/PngError.h"
#include "png/PngFormat.h"
#include "png/PngMessages.h"
#include "png/ProgressStages.h"
#include "png/read/PngReadStream.h"
#include "png/read/Unfilter.h"
#include "png/read/UnfilterSimd.h"

namespace talvo {
namespace {

// Deflate cannot expand its input more than 1032 times (a 258-byte match per
// two bits); image data needing more than that from what is left of the file
// can never be completed.
inline constexpr std::int64_t kMaxInflateRatio = 1032;
inline constexpr std::int64_t kInflateSlack = 1024;
// Filtered rows longer than this are refused before any buffer is sized.
inline constexpr std::int64_t kMaxRowLength = std::numeric_limits<std::int32_t>::max() - 256;
inline constexpr std::size_t kRowAlignment = 32;
// Rows are inflated in batches of about this many bytes: zlib's fast loop
// runs on a large output window, and the call overhead is paid per batch.
inline constexpr std::size_t kRowBatchBytes = 256 * 1024;

// A size the helpers gave, and no more than limit.
bool FitsIn(std::optional<std::int64_t> bytes, std::int64_t limit) { return bytes && *bytes <= limit; }

std::size_t Aligned(std::int64_t bytes) {
  return (static_cast<std::size_t>(bytes) + kRowAlignment - 1) & ~(kRowAlignment - 1);
}

// Rows, pixels per row and placement of one Adam7 pass, or of the whole image.
struct PassGeometry {
  int pixels = 0;
  int rows = 0;
  int firstRow = 0;
  int rowStep = 1;
  int firstColumn = 0;
  int columnStep = 1;
};

PassGeometry Adam7Geometry(int pass, int width, int height) {
  const auto& p = png::kAdam7[static_cast<std::size_t>(pass)];
  return {png::Adam7PassSize(width, p.XStart, p.XStep),
          png::Adam7PassSize(height, p.YStart, p.YStep),
          p.YStart,
          p.YStep,
          p.XStart,
          p.XStep};
}

}  // namespace

// Four buffers in one allocation, each 32-byte aligned: the batch of filtered
// rows inflated at once (kRowBatchBytes, or one row when rows are longer), the
// prior row (A + 4 bytes, A = the longest filtered row's 4-aligned size),
// converted row (the bitmap's stride + 4) and alpha row (the mask's stride).
struct TDUVOZAReadStream::TRowBlock {
  std::unique_ptr<std::uint8_t[]> storage;
  std::uint8_t* rows[2] = {nullptr, nullptr};  // the batch, the prior row
  std::size_t batchBytes = 0;
  std::uint8_t* converted = nullptr;
  std::uint8_t* alpha = nullptr;
};

TDUVOZAReadStream::TDUVOZAReadStream() {
  inflater_.Feed = [this](TPNGInflater& inflater) { return FeedImageData(inflater); };
}

TDUVOZAReadStream::~TDUVOZAReadStream() = default;

// ---- converter choice and size checks ----

void TDUVOZAReadStream::SelectRowConverters() {
  const int d = BitDepth;
  switch (ColorClass) {
    case png::kColorTypeGray:
      if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) throw EDUVOZA(messages::kPngErrorGreyBitdepth);
      if (alphaChannel_) {
        if (d < 8) throw EDUVOZA(messages::kPngErrorGreyAlphaDepth);
        BitsPerPixel = 8;
        SourceBitsPerPixel = 2 * d;
        rowConverter_ = d == 8 ? ConvertGreyAlpha8 : ConvertGreyAlpha16;
      } else {
        BitsPerPixel = d == 2 ? 4 : std::min(d, 8);
        SourceBitsPerPixel = d;
        rowConverter_ = d == 2 ? ConvertBits2To4 : d == 16 ? ConvertGrey16 : ConvertNone;
      }
      break;
    case png::kColorTypeRGB: {
      if (d != 8 && d != 16) throw EDUVOZA(messages::kPngErrorBitDepth);
      SourceBitsPerPixel = (alphaChannel_ ? 4 : 3) * d;
      BitsPerPixel = 24;
      BitDepth = 3 * d;
      const std::uint32_t rgbBits = Metadata.SignificantBits & 0xFFFFFF;
      if (Allow16BitRGB && (rgbBits == 0x050505 || rgbBits == 0x050605)) {
        BitsPerPixel = 16;
        BitDepth = rgbBits == 0x050505 ? 15 : 16;
        if (d == 8)
          rowConverter_ = alphaChannel_ ? ConvertRGBA8To565 : ConvertRGB8To565;
        else
          rowConverter_ = alphaChannel_ ? ConvertRGBA16To565 : ConvertRGB16To565;
      } else if (d == 8) {
        rowConverter_ = alphaChannel_ ? ConvertRGBA8 : ConvertRGB8;
      } else {
        rowConverter_ = alphaChannel_ ? ConvertRGBA16 : ConvertRGB16;
      }
      break;
    }
    case png::kColorTypePalette:
      if (d != 1 && d != 2 && d != 4 && d != 8) throw EDUVOZA(messages::kPngErrorBitDepth);
      BitsPerPixel = d == 2 ? 4 : d;
      SourceBitsPerPixel = d;
      rowConverter_ = d == 2 ? ConvertBits2To4 : ConvertNone;
      break;
    default:
      return;
  }
  lastPass_ = InterlaceMethod == png::kInterlaceAdam7 ? 6 : 0;
  if (lastPass_ == 0) {
    passPlacer_ = PlaceRow;
  } else {
    switch (BitsPerPixel) {
      case 1:
        passPlacer_ = PlacePass1;
        break;
      case 4:
        passPlacer_ = PlacePass4;
        break;
      case 8:
        passPlacer_ = PlacePass8;
        break;
      case 16:
        passPlacer_ = PlacePass16;
        break;
      default:
        passPlacer_ = PlacePass24;
        break;
    }
  }
}

void TDUVOZAReadStream::CheckImageSize() const {
  const bool needsMask = alphaChannel_ || Metadata.TransparentColor == kPaletteAlphaPending;
  if (!FitsIn(AlignedImageBytes(Width, Height, BitsPerPixel), kMaxBitmapBytes) ||
      (needsMask && !FitsIn(AlignedImageBytes(Width, Height, 8), kMaxBitmapBytes)) ||
      !FitsIn(PackedRowBytes(Width, SourceBitsPerPixel), kMaxRowLength - 1))
    throw EDUVOZA(messages::kPngImageTooLarge);
}

void TDUVOZAReadStream::CheckCompressedDataSuffices() const {
  std::int64_t needed = 0;
  for (int pass = 0; pass <= lastPass_; ++pass) {
    const PassGeometry g = lastPass_ == 0 ? PassGeometry{Width, Height} : Adam7Geometry(pass, Width, Height);
    if (g.pixels > 0) needed += std::int64_t{g.rows} * (PackedRowBytes(g.pixels, SourceBitsPerPixel).value() + 1);
  }
  const std::int64_t available = GetSize() - GetPosition();
  if (needed > (available + kInflateSlack) * kMaxInflateRatio) throw EDUVOZA(messages::kPngReadImageError);
}

// ---- row buffers ----

void TDUVOZAReadStream::AllocRowBuffers() {
  FreeRowBuffers();
  const std::size_t filtered = Aligned(AlignedRowBytes(Width, SourceBitsPerPixel).value() + 4);
  const std::size_t converted = Aligned(AlignedRowBytes(Width, BitsPerPixel).value() + 4);
  const std::size_t alpha = Aligned(AlignedRowBytes(Width, 8).value());
  const std::size_t batch = std::max(filtered, kRowBatchBytes);
  auto block = std::make_unique<TRowBlock>();
  block->storage = std::make_unique_for_overwrite<std::uint8_t[]>(batch + filtered + converted + alpha + kRowAlignment);
  auto address = reinterpret_cast<std::uintptr_t>(block->storage.get());
  auto* base = block->storage.get() + ((kRowAlignment - address % kRowAlignment) % kRowAlignment);
  block->rows[0] = base;
  block->rows[1] = base + batch;
  block->batchBytes = batch;
  block->converted = base + batch + filtered;
  block->alpha = block->converted + converted;
  rowBlock_ = std::move(block);
}

void TDUVOZAReadStream::FreeRowBuffers() { rowBlock_.reset(); }

// ---- image data ----

void TDUVOZAReadStream::ReadImageData() {
  if (ChunkFlags & kImageDone) {
    SkipChunkRest();
    return;
  }
  if (!(ChunkFlags & kHeaderSeen)) throw EDUVOZA(messages::kPngDataBeforeHeader);
  SelectRowConverters();
  if (NoBitmap) {
    SkipChunkRest();
    ChunkFlags |= kImageDone;
    return;
  }
  // The size limits guard what is allocated, so a header-only read never meets them.
  CheckImageSize();
  CheckCompressedDataSuffices();
  if (InflaterInit(inflater_) != 0) throw EDUVOZA(messages::kPngErrorZlib);
  const ScopeExit finish([this] {
    InflaterReset(inflater_);
    InflaterFree(inflater_);
    FreeRowBuffers();
    ProgressStage(stages::kReadTrailingChunks);
  });
  SetupBitmap();
  AllocRowBuffers();
  DecodeRows();
  ChunkFlags |= kImageDone;
}

void TDUVOZAReadStream::DecodeRows() {
  const int width = bitmap_->Width();
  const int height = bitmap_->Height();
  std::int32_t totalRows = height;
  if (lastPass_ > 0) {
    totalRows = 0;
    for (const auto& p : png::kAdam7) totalRows += png::Adam7PassSize(height, p.YStart, p.YStep);
  }
  ProgressStage(stages::kReadRows, totalRows);

  const int bytesPerPixel = BitsPerPixel == 16 ? 2 : BitsPerPixel == 24 ? 3 : 1;
  const int filterBpp = (SourceBitsPerPixel + 7) / 8;
  const bool hookActive = !KeyText.empty() && OnDecodeRow;
  std::uint8_t* const batch = rowBlock_->rows[0];
  std::uint8_t* const prior = rowBlock_->rows[1];
  std::int32_t rowNumber = 1;
  for (int pass = 0; pass <= lastPass_; ++pass) {
    const PassGeometry g = lastPass_ == 0 ? PassGeometry{width, height} : Adam7Geometry(pass, width, height);
    if (g.pixels == 0 || g.rows == 0) continue;
    const TRowPlacement place{g.pixels, g.firstColumn * bytesPerPixel, g.columnStep * bytesPerPixel,
                              static_cast<int>(PackedRowBytes(g.pixels, BitsPerPixel).value())};
    const TRowPlacement maskPlace{g.pixels, g.firstColumn, g.columnStep, g.pixels};
    const int rowLength = static_cast<int>(PackedRowBytes(g.pixels, SourceBitsPerPixel).value()) + 1;
    const auto rowBytes = static_cast<std::size_t>(rowLength);
    const int batchRows = static_cast<int>(std::max<std::size_t>(1, rowBlock_->batchBytes / rowBytes));
    std::memset(prior, 0, rowBytes);

    for (int first = 0; first < g.rows;) {
      // Inflate a batch of rows in one call and reconstruct each against the
      // one before it; rows that came out whole are placed even when the data
      // fails after them, as a row-at-a-time read would have placed them.
      const int wanted = std::min(batchRows, g.rows - first);
      int produced = 0;
      const bool inflated = InflaterRead(inflater_, batch, wanted * rowLength, &produced) >= 0;
      int ready = inflated ? wanted : produced / rowLength;
      for (int k = 0; k < ready; ++k) {
        std::uint8_t* row = batch + k * rowBytes;
        const std::uint8_t* above = k == 0 ? prior : row - rowBytes;
        std::uint8_t* next = row + rowBytes;
        if (k + 1 < ready &&
            UnfilterRowPairSimd(row[0], row + 1, next[0], next + 1, above + 1, rowBytes - 1, filterBpp))
          ++k;
        else if (UnfilterRow(row[0], row + 1, above + 1, rowBytes - 1, filterBpp) < 0)
          ready = k;
      }
      // The next batch's first row is reconstructed against this batch's last
      // row as it was before the hook could change it.
      if (ready == wanted && ready > 0) std::memcpy(prior, batch + (ready - 1) * rowBytes, rowBytes);
      for (int k = 0; k < ready; ++k) {
        const int y = g.firstRow + (first + k) * g.rowStep;
        std::uint8_t* destination = bitmap_->ScanLine(y);
        std::uint8_t* maskLine = MaskTarget ? MaskTarget->ScanLine(y) : nullptr;
        std::uint8_t* data = batch + k * rowBytes + 1;
        if (hookActive) OnDecodeRow(*this, data, rowLength - 1, rowNumber - 1, KeyText);
        const bool placeAlpha = alphaChannel_ && maskLine;
        if (lastPass_ == 0 && rowConverter_ != ConvertNone) {
          // Whole rows are converted straight into the scan line (and mask line).
          rowConverter_(data, g.pixels, destination, placeAlpha ? maskLine : rowBlock_->alpha);
        } else {
          const std::uint8_t* converted = rowConverter_(data, g.pixels, rowBlock_->converted, rowBlock_->alpha);
          passPlacer_(destination, converted, place);
          if (placeAlpha) PlacePass8(maskLine, rowBlock_->alpha, maskPlace);
        }
        if (rowNumber % 4 == 2 || height < 4) ProgressStep(rowNumber);
        ++rowNumber;
        if (Stopped) break;
      }
      if (Stopped) break;
      if (ready < wanted) throw EDUVOZA(messages::kPngReadImageError);
      first += wanted;
    }
    if (EndOfData || Stopped) break;
  }
}

int TDUVOZAReadStream::FeedImageData(TPNGInflater& inflater) {
  // Moves on to the next image data chunk that holds bytes; empty ones
  // contribute nothing and are passed over.
  while (ChunkRemaining <= 0) {
    Skip(4);  // the exhausted chunk's CRC, never verified
    const std::uint32_t length = ReadLongBE();
    ChunkType = ReadLongBE();
    if (EndOfData || Stopped || ChunkType != png::kChunkIDAT) return -1;
    // An impossibly long chunk while rows are still missing.
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    ChunkRemaining = static_cast<std::int32_t>(length);
  }
  // A memory source hands zlib the whole chunk where it lies.
  if (const std::uint8_t* chunk = ReadInPlace(ChunkRemaining)) {
    inflater.SetExternalInput(chunk, ChunkRemaining);
    ChunkRemaining = 0;
    return 0;
  }
  const std::int32_t count = std::min(ChunkRemaining, inflater.InputBufferSize);
  ReadBytes(inflater.InputBuffer(), count);
  inflater.SetInput(count);
  ChunkRemaining -= count;
  return EndOfData || Stopped ? -1 : 0;
}

}  // namespace talvo
