#pragma once
// TRURCustomReadStream: the buffered read stream base of the decoders.
// Read-side stream bases. Decoders never read their source directly: they go
// through TRURCustomReadStream, a forward-only reader with one 64 KiB buffer
// (none for a memory stream, which is read in place), big-endian values, skips,
// a sticky end-of-data flag instead of exceptions, and staged progress.
// TRURCustomGraphicReadStream adds the target bitmap and is the entry through
// which a picture object decodes a stream.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Palette.h"
#include "platform/Stream.h"
#include "png/StagedProgress.h"

namespace talvo {

inline constexpr std::int32_t kReadBufferSize = 65536;
inline constexpr std::int32_t kMacBinaryHeaderSize = 128;

class TRURCustomReadStream {
 public:
  TRURCustomReadStream() = default;
  TRURCustomReadStream(const TRURCustomReadStream&) = delete;
  TRURCustomReadStream& operator=(const TRURCustomReadStream&) = delete;
  virtual ~TRURCustomReadStream() = default;

  // Attaches a source from its current position; Size <= 0 reads to its end.
  // A memory stream is read in place: no buffer, no copy.
  void BeginRead(TStream& Source, std::int64_t Size);
  // Releases the buffer and leaves the source right after the consumed bytes.
  void EndRead();

  // Big-endian values; 0 when the reader has ended or the value lies past Size
  // (which sets EndOfData and consumes nothing).
  std::uint8_t ReadByte();
  std::uint16_t ReadWordBE();
  std::uint32_t ReadLongBE();
  // Copies exactly Count bytes to Dest, or nothing (EndOfData) when fewer are
  // left. Count <= 0 sets Stopped. Dest must not overlap the source's memory.
  void ReadBytes(void* Dest, std::int32_t Count);
  // Consumes Count bytes without copying them; Count 0 sets Stopped.
  void Skip(std::int32_t Count);
  // For a source read in place (a memory stream) holding Count more bytes:
  // consumes them and answers where they are. Otherwise consumes nothing and
  // answers nullptr; the caller then uses ReadBytes.
  const std::uint8_t* ReadInPlace(std::int32_t Count);

  void ProgressStart();
  // Kind 0: the stage advances with the bytes consumed (Total ignored); any
  // other Kind: with the counter given to ProgressStep, out of Total. Share is
  // the percentage of the points still open when 1 to 99; any other value
  // takes them all.
  void ProgressStage(std::int32_t Kind, std::int32_t Total, std::int32_t Share);
  // Opens a named stage (png/ProgressStages.h); Total counts its steps.
  void ProgressStage(const TStageGrant& Stage, std::int32_t Total = 0) {
    ProgressStage(static_cast<std::int32_t>(Stage.Counter), Total, Stage.Share);
  }
  void ProgressStep(std::int32_t Counter);
  void ProgressEnd();

  std::int64_t GetPosition() const { return Position; }
  std::int64_t GetSize() const { return Size; }

  bool Stopped = false;
  bool EndOfData = false;
  bool SkipMacBinary = false;
  bool MacBinaryFound = false;

 protected:
  // Answers true to ask the reader to stop.
  virtual bool DoProgress(std::int32_t Percent);
  // Refills Buffer behind the Keep unread bytes the caller moved to its start.
  void FillBuffer(std::int32_t Keep);

  TStagedProgress Progress;
  std::int32_t StageKind = 0;  // 0: the stage counts bytes consumed since StageStart
  std::int64_t StageStart = 0;
  std::int64_t Size = 0;
  std::int64_t Position = 0;
  const std::uint8_t* Cursor = nullptr;
  std::unique_ptr<std::uint8_t[]> Buffer;
  std::int64_t BufferCount = 0;
  std::int64_t StartPosition = 0;
  TStream* Source = nullptr;

 private:
  // Makes at least k bytes available at Cursor; the caller checked Size.
  void EnsureBuffered(std::int32_t k);
  bool CanTake(std::int64_t count);
};

class TRURCustomGraphicReadStream : public TRURCustomReadStream {
 public:
  // Graphic readers always look for the MacBinary header.
  TRURCustomGraphicReadStream();

  // Decodes the image that starts at the source's current position into
  // Bitmap; a null Bitmap asks for a header-only read. Bitmap's change event is
  // detached for the whole read; the buffers are released and the source left
  // after the consumed bytes on every path.
  void ReadFromStream(TBitmap* Bitmap, TStream& Source, std::int64_t Size);

  // The 256-quad palette buffer, allocated (uninitialised) on first use.
  TRGBQuad* GetPaletteBuffer();
  void FreePaletteBuffer();

  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;
  std::int32_t BitDepth = 0;
  std::int32_t PaletteCount = 0;
  std::string ProgressMessage;
  bool NoBitmap = false;

 protected:
  bool DoProgress(std::int32_t Percent) override;
  virtual void ReadImage() = 0;
  // Empties the bitmap, then gives it BitsPerPixel's format, Width x Height
  // and the palette buffer's PaletteCount entries when there is a palette.
  virtual void SetupBitmap();

  TBitmap* Bitmap = nullptr;
  std::unique_ptr<TRGBQuad[]> Palette;
};

}  // namespace talvo
