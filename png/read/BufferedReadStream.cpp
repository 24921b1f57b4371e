/*
 * Reads a byte range of a TStream for the image decoders. BeginRead fixes the range, either the
 * given size or the rest of the stream. A memory stream is read in place; any other source goes
 * through a fixed-size buffer that is refilled as needed. A MacBinary header can be skipped. The
 * Read and Skip calls share one cursor and count. They set EndOfData rather than read past the
 * range, and answer zeros or nothing once it or Stopped is set. The progress callback sets
 * Stopped, and EndRead leaves the source just after the consumed bytes.
 * TRURCustomGraphicReadStream adds the bitmap setup, palette buffer and progress events around
 * ReadImage.
 */
#include "png/read/BufferedReadStream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ScopeExit.h"
#include "png/PixelFormatBits.h"
#include "png/SFunc.h"

namespace talvo {

// ---- TRURCustomReadStream ----

void TRURCustomReadStream::BeginRead(TStream& source, std::int64_t size) {
  source_ = &source;
  startPosition_ = source.Position();
  const std::int64_t available = source.Size() - startPosition_;
  // A size of 0 or less reads to the source's end.
  size_ = size > 0 ? size : available;
  position_ = 0;
  Stopped = false;
  EndOfData = false;
  MacBinaryFound = false;
  bufferCount_ = 0;
  cursor_ = nullptr;
  if (size_ <= 0) {
    EndOfData = true;
    return;
  }
  // Here cursor_ points into the memory stream's own bytes and bufferCount_ covers the whole
  // range, so EnsureBuffered never has to refill.
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
    // Read in place; a Size beyond the stream's bytes would point past them.
    size_ = std::min(size_, std::max<std::int64_t>(available, 0));
    if (size_ <= 0) {
      EndOfData = true;
      return;
    }
    cursor_ = memory->Memory() + startPosition_;
    bufferCount_ = size_;
  } else {
    // The buffer is made once and kept across refills until EndRead.
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferSize);
    cursor_ = buffer_.get();
    FillBuffer(0);
  }
  // The range must exceed the header size and bytes 0 and 74 must be zero. position_ starts past
  // the header so EndRead and byte-counted progress include it.
  if (SkipMacBinary && size_ > kMacBinaryHeaderSize && cursor_[0] == 0 && cursor_[74] == 0) {
    MacBinaryFound = true;
    cursor_ += kMacBinaryHeaderSize;
    bufferCount_ -= kMacBinaryHeaderSize;
    position_ = kMacBinaryHeaderSize;
  }
}

void TRURCustomReadStream::EndRead() {
  buffer_.reset();
  cursor_ = nullptr;
  bufferCount_ = 0;
  // Seeks to just past the bytes consumed, which undoes any read-ahead still in the buffer.
  if (source_) source_->Seek(startPosition_ + position_, TSeekOrigin::soBeginning);
}

void TRURCustomReadStream::FillBuffer(std::int32_t keep) {
  // The keep bytes at the buffer's start are unconsumed, so the request is capped by the room
  // after them and by the range left past them. With size_ 100, position_ 90 and keep 2, 8 bytes
  // are read.
  const std::int64_t request = std::min<std::int64_t>(kReadBufferSize - keep, size_ - position_ - keep);
  if (request > 0) source_->ReadBuffer(buffer_.get() + keep, request);
  bufferCount_ = keep + std::max<std::int64_t>(request, 0);
  cursor_ = buffer_.get();
}

bool TRURCustomReadStream::CanTake(std::int64_t count) {
  if (EndOfData || Stopped) return false;
  // Reading past the range sets EndOfData, and every later read honours it.
  if (position_ + count > size_) {
    EndOfData = true;
    return false;
  }
  return true;
}

void TRURCustomReadStream::EnsureBuffered(std::int32_t k) {
  if (bufferCount_ >= k) return;
  // Only a buffered source gets here: a memory stream holds all of Size.
  const auto leftover = static_cast<std::int32_t>(bufferCount_);
  // Unconsumed bytes move to the front so the refill lands after them. CanTake has already checked
  // the range, so k bytes will be there.
  if (leftover > 0) std::memmove(buffer_.get(), cursor_, static_cast<std::size_t>(leftover));
  FillBuffer(leftover);
}

std::uint8_t TRURCustomReadStream::ReadByte() {
  if (!CanTake(1)) return 0;
  EnsureBuffered(1);
  const std::uint8_t value = cursor_[0];
  ++cursor_;
  --bufferCount_;
  ++position_;
  return value;
}

std::uint16_t TRURCustomReadStream::ReadWordBE() {
  if (!CanTake(2)) return 0;
  EnsureBuffered(2);
  // Big-endian order, so bytes 01 02 give 258.
  const auto value = static_cast<std::uint16_t>((cursor_[0] << 8) | cursor_[1]);
  cursor_ += 2;
  bufferCount_ -= 2;
  position_ += 2;
  return value;
}

std::uint32_t TRURCustomReadStream::ReadLongBE() {
  if (!CanTake(4)) return 0;
  EnsureBuffered(4);
  const std::uint32_t value = (static_cast<std::uint32_t>(cursor_[0]) << 24) |
                              (static_cast<std::uint32_t>(cursor_[1]) << 16) |
                              (static_cast<std::uint32_t>(cursor_[2]) << 8) | cursor_[3];
  cursor_ += 4;
  bufferCount_ -= 4;
  position_ += 4;
  return value;
}

void TRURCustomReadStream::ReadBytes(void* dest, std::int32_t count) {
  if (EndOfData || Stopped) return;
  // A non-positive count stops the stream rather than marking its end.
  if (count <= 0) {
    Stopped = true;
    return;
  }
  if (!CanTake(count)) return;
  auto* out = static_cast<std::uint8_t*>(dest);
  std::int64_t rest = count;
  if (rest > bufferCount_) {
    const std::int64_t held = bufferCount_;
    if (held > 0) std::memcpy(out, cursor_, static_cast<std::size_t>(held));
    out += held;
    rest -= held;
    position_ += held;
    bufferCount_ = 0;
    // For large reads, all but one buffer's worth bypasses the buffer. The rest is copied from a
    // refill, so the buffer ends up holding the bytes that follow.
    if (rest >= kReadBufferSize) {
      // All but the last 64 KiB go straight to the destination.
      const std::int64_t direct = rest - kReadBufferSize;
      if (direct > 0) source_->ReadBuffer(out, direct);
      out += direct;
      rest -= direct;
      position_ += direct;
    }
    FillBuffer(0);
  }
  std::memcpy(out, cursor_, static_cast<std::size_t>(rest));
  cursor_ += rest;
  bufferCount_ -= rest;
  position_ += rest;
}

const std::uint8_t* TRURCustomReadStream::ReadInPlace(std::int32_t count) {
  // Only a memory stream has no buffer while it is attached.
  if (buffer_ || !cursor_ || EndOfData || Stopped || count <= 0 || position_ + count > size_) return nullptr;
  const std::uint8_t* data = cursor_;
  cursor_ += count;
  bufferCount_ -= count;
  position_ += count;
  return data;
}

void TRURCustomReadStream::Skip(std::int32_t count) {
  if (EndOfData || Stopped) return;
  if (count < 0) {
    // A negative count would move backwards; treat it like a request past the end.
    EndOfData = true;
    return;
  }
  if (!CanTake(count)) return;
  // A count of 0 stops the stream, as it does in ReadBytes.
  if (count == 0) {
    Stopped = true;
    return;
  }
  if (count <= bufferCount_) {
    cursor_ += count;
    bufferCount_ -= count;
    position_ += count;
    return;
  }
  position_ += count;
  // The source sits just after the buffered bytes, so seeking by the unbuffered remainder lands at
  // the new position. The emptied buffer is refilled from there on the next read.
  source_->Seek(count - bufferCount_, TSeekOrigin::soCurrent);
  bufferCount_ = 0;
}

// ---- progress ----

bool TRURCustomReadStream::DoProgress(std::int32_t) { return false; }

void TRURCustomReadStream::ProgressStart() {
  progress_.Start();
  // Stopped is cleared first so a stop from an earlier read does not outlast the new start; the
  // callback's answer then sets it.
  Stopped = false;
  Stopped = DoProgress(0);
}

void TRURCustomReadStream::ProgressStage(std::int32_t kind, std::int32_t total, std::int32_t share) {
  stageKind_ = kind;
  stageStart_ = position_;
  // Kind 0 counts the bytes consumed since the stage opened, measured against the size of the
  // whole range.
  progress_.Stage(kind == 0 ? size_ : total, share);
}

void TRURCustomReadStream::ProgressStep(std::int32_t counter) {
  const std::int64_t done = stageKind_ == 0 ? position_ - stageStart_ : counter;
  // DoProgress runs only when the whole percentage rises.
  if (const auto percent = progress_.Step(done)) Stopped = DoProgress(*percent);
}

void TRURCustomReadStream::ProgressEnd() { Stopped = DoProgress(100); }

// ---- TRURCustomGraphicReadStream ----

TRURCustomGraphicReadStream::TRURCustomGraphicReadStream() { SkipMacBinary = true; }

TRGBQuad* TRURCustomGraphicReadStream::GetPaletteBuffer() {
  // Made on first use with room for kMaxPaletteEntries, and freed when ReadFromStream returns.
  if (!palette_) palette_ = std::make_unique_for_overwrite<TRGBQuad[]>(kMaxPaletteEntries);
  return palette_.get();
}

void TRURCustomGraphicReadStream::FreePaletteBuffer() { palette_.reset(); }

void TRURCustomGraphicReadStream::ReadFromStream(TBitmap* bitmap, TStream& source, std::int64_t size) {
  bitmap_ = bitmap;
  NoBitmap = bitmap == nullptr;
  std::optional<ChangeEventDetach> detached;
  if (bitmap) detached.emplace(*bitmap);
  // The guards are destroyed in reverse order: EndRead runs first, then the palette buffer is
  // freed, and only then does the bitmap's detach end.
  const ScopeExit freePalette([this] { FreePaletteBuffer(); });
  // Leaves the source after the consumed bytes; when the read failed, a
  // failing seek does not hide why.
  const FirstErrorGuard endRead([this] { EndRead(); });
  BeginRead(source, size);
  bitmap_ = bitmap;
  PaletteCount = 0;
  ReadImage();
}

void TRURCustomGraphicReadStream::SetupBitmap() {
  if (NoBitmap) return;
  bitmap_->MakeEmpty();
  bitmap_->SetTransparent(false);
  bitmap_->SetPixelFormat(BitsToPixelFormat(BitsPerPixel));
  bitmap_->SetSize(Width, Height);
  // The palette is applied only after format and size are set, and only when the decoder asked for
  // a palette buffer.
  if (palette_) bitmap_->SetPalette(CreatePaletteFromQuads(palette_.get(), PaletteCount));
}

bool TRURCustomGraphicReadStream::DoProgress(std::int32_t percent) {
  if (NoBitmap || !bitmap_->OnProgress) return false;
  TProgressStage stage = TProgressStage::psRunning;
  if (percent == 0) {
    stage = TProgressStage::psStarting;
  } else if (percent < 1 || percent > 99) {
    stage = TProgressStage::psEnding;
    percent = 100;
  }
  bitmap_->OnProgress(*bitmap_, stage, static_cast<std::uint8_t>(percent), false, TRect{}, ProgressMessage);
  // This always answers false, so this reporting never sets Stopped.
  return false;
}

}  // namespace talvo
