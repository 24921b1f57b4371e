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

#include "platform/image/Bitmap.h"
#include "platform/image/Palette.h"
#include "platform/io/Stream.h"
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

  // Attaches a source from its current position; a size <= 0 reads to its
  // end. A memory stream is read in place: no buffer, no copy.
  void BeginRead(TStream& source, std::int64_t size);
  // Releases the buffer and leaves the source right after the consumed bytes.
  void EndRead();

  // Big-endian values; 0 when the reader has ended or the value lies past the
  // size read (which sets EndOfData and consumes nothing).
  std::uint8_t ReadByte();
  std::uint16_t ReadWordBE();
  std::uint32_t ReadLongBE();
  // Copies exactly count bytes to dest, or nothing (EndOfData) when fewer are
  // left. A count <= 0 sets Stopped. dest must not overlap the source's memory.
  void ReadBytes(void* dest, std::int32_t count);
  // Consumes count bytes without copying them; a count of 0 sets Stopped.
  void Skip(std::int32_t count);
  // For a source read in place (a memory stream) holding count more bytes:
  // consumes them and answers where they are. Otherwise consumes nothing and
  // answers nullptr; the caller then uses ReadBytes.
  const std::uint8_t* ReadInPlace(std::int32_t count);

  void ProgressStart();
  // Kind 0: the stage advances with the bytes consumed (total ignored); any
  // other kind: with the counter given to ProgressStep, out of total. share is
  // the percentage of the points still open when 1 to 99; any other value
  // takes them all.
  void ProgressStage(std::int32_t kind, std::int32_t total, std::int32_t share);
  // Opens a named stage (png/ProgressStages.h); total counts its steps.
  void ProgressStage(const TStageGrant& stage, std::int32_t total = 0) {
    ProgressStage(static_cast<std::int32_t>(stage.Counter), total, stage.Share);
  }
  void ProgressStep(std::int32_t counter);
  void ProgressEnd();

  std::int64_t GetPosition() const { return position_; }
  std::int64_t GetSize() const { return size_; }

  bool Stopped = false;
  bool EndOfData = false;
  bool SkipMacBinary = false;
  bool MacBinaryFound = false;

 protected:
  // Answers true to ask the reader to stop.
  virtual bool DoProgress(std::int32_t percent);
  // Refills buffer_ behind the keep unread bytes the caller moved to its start.
  void FillBuffer(std::int32_t keep);

  TStagedProgress progress_;
  std::int32_t stageKind_ = 0;  // 0: the stage counts bytes consumed since stageStart_
  std::int64_t stageStart_ = 0;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  const std::uint8_t* cursor_ = nullptr;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int64_t bufferCount_ = 0;
  std::int64_t startPosition_ = 0;
  TStream* source_ = nullptr;

 private:
  // Makes at least k bytes available at cursor_; the caller checked size_.
  void EnsureBuffered(std::int32_t k);
  bool CanTake(std::int64_t count);
};

class TRURCustomGraphicReadStream : public TRURCustomReadStream {
 public:
  // Graphic readers always look for the MacBinary header.
  TRURCustomGraphicReadStream();

  // Decodes the image that starts at the source's current position into
  // bitmap; a null bitmap asks for a header-only read. The bitmap's change
  // event is detached for the whole read; the buffers are released and the
  // source left after the consumed bytes on every path.
  void ReadFromStream(TBitmap* bitmap, TStream& source, std::int64_t size);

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
  bool DoProgress(std::int32_t percent) override;
  virtual void ReadImage() = 0;
  // Empties the bitmap, then gives it BitsPerPixel's format, Width x Height
  // and the palette buffer's PaletteCount entries when there is a palette.
  virtual void SetupBitmap();

  TBitmap* bitmap_ = nullptr;
  std::unique_ptr<TRGBQuad[]> palette_;
};

}  // namespace talvo
