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
  Source = &source;
  StartPosition = source.Position();
  const std::int64_t available = source.Size() - StartPosition;
  Size = size > 0 ? size : available;
  Position = 0;
  Stopped = false;
  EndOfData = false;
  MacBinaryFound = false;
  BufferCount = 0;
  Cursor = nullptr;
  if (Size <= 0) {
    EndOfData = true;
    return;
  }
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
    // Read in place; a Size beyond the stream's bytes would point past them.
    Size = std::min(Size, std::max<std::int64_t>(available, 0));
    if (Size <= 0) {
      EndOfData = true;
      return;
    }
    Cursor = memory->Memory() + StartPosition;
    BufferCount = Size;
  } else {
    if (!Buffer) Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferSize);
    Cursor = Buffer.get();
    FillBuffer(0);
  }
  if (SkipMacBinary && Size > kMacBinaryHeaderSize && Cursor[0] == 0 && Cursor[74] == 0) {
    MacBinaryFound = true;
    Cursor += kMacBinaryHeaderSize;
    BufferCount -= kMacBinaryHeaderSize;
    Position = kMacBinaryHeaderSize;
  }
}

void TRURCustomReadStream::EndRead() {
  Buffer.reset();
  Cursor = nullptr;
  BufferCount = 0;
  if (Source) Source->Seek(StartPosition + Position, TSeekOrigin::soBeginning);
}

void TRURCustomReadStream::FillBuffer(std::int32_t keep) {
  const std::int64_t request = std::min<std::int64_t>(kReadBufferSize - keep, Size - Position - keep);
  if (request > 0) Source->ReadBuffer(Buffer.get() + keep, request);
  BufferCount = keep + std::max<std::int64_t>(request, 0);
  Cursor = Buffer.get();
}

bool TRURCustomReadStream::CanTake(std::int64_t count) {
  if (EndOfData || Stopped) return false;
  if (Position + count > Size) {
    EndOfData = true;
    return false;
  }
  return true;
}

void TRURCustomReadStream::EnsureBuffered(std::int32_t k) {
  if (BufferCount >= k) return;
  // Only a buffered source gets here: a memory stream holds all of Size.
  const auto leftover = static_cast<std::int32_t>(BufferCount);
  if (leftover > 0) std::memmove(Buffer.get(), Cursor, static_cast<std::size_t>(leftover));
  FillBuffer(leftover);
}

std::uint8_t TRURCustomReadStream::ReadByte() {
  if (!CanTake(1)) return 0;
  EnsureBuffered(1);
  const std::uint8_t value = Cursor[0];
  ++Cursor;
  --BufferCount;
  ++Position;
  return value;
}

std::uint16_t TRURCustomReadStream::ReadWordBE() {
  if (!CanTake(2)) return 0;
  EnsureBuffered(2);
  const auto value = static_cast<std::uint16_t>((Cursor[0] << 8) | Cursor[1]);
  Cursor += 2;
  BufferCount -= 2;
  Position += 2;
  return value;
}

std::uint32_t TRURCustomReadStream::ReadLongBE() {
  if (!CanTake(4)) return 0;
  EnsureBuffered(4);
  const std::uint32_t value = (static_cast<std::uint32_t>(Cursor[0]) << 24) |
                              (static_cast<std::uint32_t>(Cursor[1]) << 16) |
                              (static_cast<std::uint32_t>(Cursor[2]) << 8) | Cursor[3];
  Cursor += 4;
  BufferCount -= 4;
  Position += 4;
  return value;
}

void TRURCustomReadStream::ReadBytes(void* dest, std::int32_t count) {
  if (EndOfData || Stopped) return;
  if (count <= 0) {
    Stopped = true;
    return;
  }
  if (!CanTake(count)) return;
  auto* out = static_cast<std::uint8_t*>(dest);
  std::int64_t rest = count;
  if (rest > BufferCount) {
    const std::int64_t held = BufferCount;
    if (held > 0) std::memcpy(out, Cursor, static_cast<std::size_t>(held));
    out += held;
    rest -= held;
    Position += held;
    BufferCount = 0;
    if (rest >= kReadBufferSize) {
      // All but the last 64 KiB go straight to the destination.
      const std::int64_t direct = rest - kReadBufferSize;
      if (direct > 0) Source->ReadBuffer(out, direct);
      out += direct;
      rest -= direct;
      Position += direct;
    }
    FillBuffer(0);
  }
  std::memcpy(out, Cursor, static_cast<std::size_t>(rest));
  Cursor += rest;
  BufferCount -= rest;
  Position += rest;
}

const std::uint8_t* TRURCustomReadStream::ReadInPlace(std::int32_t count) {
  // Only a memory stream has no buffer while it is attached.
  if (Buffer || !Cursor || EndOfData || Stopped || count <= 0 || Position + count > Size) return nullptr;
  const std::uint8_t* data = Cursor;
  Cursor += count;
  BufferCount -= count;
  Position += count;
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
  if (count == 0) {
    Stopped = true;
    return;
  }
  if (count <= BufferCount) {
    Cursor += count;
    BufferCount -= count;
    Position += count;
    return;
  }
  Position += count;
  Source->Seek(count - BufferCount, TSeekOrigin::soCurrent);
  BufferCount = 0;
}

// ---- progress ----

bool TRURCustomReadStream::DoProgress(std::int32_t) { return false; }

void TRURCustomReadStream::ProgressStart() {
  Progress.Start();
  Stopped = false;
  Stopped = DoProgress(0);
}

void TRURCustomReadStream::ProgressStage(std::int32_t kind, std::int32_t total, std::int32_t share) {
  StageKind = kind;
  StageStart = Position;
  Progress.Stage(kind == 0 ? Size : total, share);
}

void TRURCustomReadStream::ProgressStep(std::int32_t counter) {
  const std::int64_t done = StageKind == 0 ? Position - StageStart : counter;
  if (const auto percent = Progress.Step(done)) Stopped = DoProgress(*percent);
}

void TRURCustomReadStream::ProgressEnd() { Stopped = DoProgress(100); }

// ---- TRURCustomGraphicReadStream ----

TRURCustomGraphicReadStream::TRURCustomGraphicReadStream() { SkipMacBinary = true; }

TRGBQuad* TRURCustomGraphicReadStream::GetPaletteBuffer() {
  if (!Palette) Palette = std::make_unique_for_overwrite<TRGBQuad[]>(kMaxPaletteEntries);
  return Palette.get();
}

void TRURCustomGraphicReadStream::FreePaletteBuffer() { Palette.reset(); }

void TRURCustomGraphicReadStream::ReadFromStream(TBitmap* bitmap, TStream& source, std::int64_t size) {
  Bitmap = bitmap;
  NoBitmap = bitmap == nullptr;
  std::optional<ChangeEventDetach> detached;
  if (bitmap) detached.emplace(*bitmap);
  const ScopeExit freePalette([this] { FreePaletteBuffer(); });
  // Leaves the source after the consumed bytes; when the read failed, a
  // failing seek does not hide why.
  const FirstErrorGuard endRead([this] { EndRead(); });
  BeginRead(source, size);
  Bitmap = bitmap;
  PaletteCount = 0;
  ReadImage();
}

void TRURCustomGraphicReadStream::SetupBitmap() {
  if (NoBitmap) return;
  Bitmap->MakeEmpty();
  Bitmap->SetTransparent(false);
  Bitmap->SetPixelFormat(BitsToPixelFormat(BitsPerPixel));
  Bitmap->SetSize(Width, Height);
  if (Palette) Bitmap->SetPalette(CreatePaletteFromQuads(Palette.get(), PaletteCount));
}

bool TRURCustomGraphicReadStream::DoProgress(std::int32_t percent) {
  if (NoBitmap || !Bitmap->OnProgress) return false;
  TProgressStage stage = TProgressStage::psRunning;
  if (percent == 0) {
    stage = TProgressStage::psStarting;
  } else if (percent < 1 || percent > 99) {
    stage = TProgressStage::psEnding;
    percent = 100;
  }
  Bitmap->OnProgress(*Bitmap, stage, static_cast<std::uint8_t>(percent), false, TRect{}, ProgressMessage);
  return false;
}

}  // namespace talvo
