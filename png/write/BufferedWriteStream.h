#pragma once
// TRURCustomWriteStream: the buffered write stream base of the encoders.
// Write-side stream bases of the codec's encoders: a 64 KiB buffer in front
// of a target stream, big-endian 32-bit output, a staged progress model and a
// stop flag; and the graphic variant that forwards progress to the source
// bitmap and declares the encoder's one abstract step.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/io/Stream.h"
#include "png/StagedProgress.h"

namespace talvo {

class TRURCustomWriteStream {
 public:
  static constexpr std::int32_t kBufferSize = 65536;
  // Blocks of this many bytes or more bypass the buffer.
  static constexpr std::int32_t kDirectWriteSize = 65520;

  TRURCustomWriteStream();
  virtual ~TRURCustomWriteStream();
  TRURCustomWriteStream(const TRURCustomWriteStream&) = delete;
  TRURCustomWriteStream& operator=(const TRURCustomWriteStream&) = delete;

  // Borrows the target and empties the buffer; Stopped is left as it is.
  void BeginWrite(TStream& target);
  // Buffered block write; does nothing once Stopped.
  void WriteBytes(const void* data, std::int64_t count);
  // Four bytes, most significant first; does nothing once Stopped.
  void WriteLongBE(std::uint32_t value);
  // Hands the buffered bytes to the target with an exact write.
  void Flush();
  void FlushIfAny();

  void ProgressStart();
  // Opens the next stage; share 1-99 takes that percent of what is left,
  // any other value takes all of it. Steps 0 counts as 1.
  void ProgressStage(std::int32_t kind, std::int32_t steps, std::int32_t share);
  // Opens a named stage (png/ProgressStages.h) of the given steps.
  void ProgressStage(const TStageGrant& stage, std::int32_t steps) {
    ProgressStage(static_cast<std::int32_t>(stage.Counter), steps, stage.Share);
  }
  // Reports base + step * span / steps (a step past steps counts as steps)
  // when it exceeds the last report.
  void ProgressStep(std::int32_t step);
  void ProgressEnd();

  // Bytes handed to the target in this write.
  std::int64_t TotalWritten() const { return totalWritten_; }
  std::int32_t BufferedCount() const { return bufferedCount_; }

  // Once true, WriteBytes and WriteLongBE do nothing.
  bool Stopped = false;
  // Text passed with every progress report.
  std::string ProgressMessage;

 protected:
  // Returns true to ask for a stop. The base reports nothing.
  virtual bool DoProgress(std::int32_t percent);

 private:
  TStagedProgress progress_;
  std::int32_t bufferedCount_ = 0;
  std::int64_t totalWritten_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
  TStream* target_ = nullptr;
};

class TRURCustomGraphicWriteStream : public TRURCustomWriteStream {
 public:
  // The entry of every encoder: begin, WriteImage, final flush. When
  // WriteImage raises, the exception passes on and nothing more is flushed.
  void WriteToStream(TBitmap& bitmap, TStream& target);

 protected:
  // Calls the source bitmap's progress handler (if any) and never asks to stop.
  bool DoProgress(std::int32_t percent) override;
  virtual void WriteImage() = 0;

  TBitmap& SourceBitmap() { return *bitmap_; }
  const TBitmap& SourceBitmap() const { return *bitmap_; }

 private:
  TBitmap* bitmap_ = nullptr;
};

}  // namespace talvo
