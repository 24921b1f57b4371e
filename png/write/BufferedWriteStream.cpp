/*
 * Keeps encoder output in a 64 KiB buffer in front of a borrowed target stream and turns staged
 * progress into percent reports. Small writes are appended, and the buffer is flushed just before
 * it would fill. A large block flushes the buffer first and then goes straight to the target, so
 * byte order is kept. A true result from DoProgress sets Stopped, which turns later writes into
 * no-ops. The graphic subclass binds target and bitmap, runs WriteImage, flushes the rest and
 * passes progress to the bitmap's handler.
 */
#include "png/write/BufferedWriteStream.h"

#include <cstring>

namespace talvo {

TRURCustomWriteStream::TRURCustomWriteStream() : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

TRURCustomWriteStream::~TRURCustomWriteStream() = default;

void TRURCustomWriteStream::BeginWrite(TStream& target) {
  target_ = &target;
  bufferedCount_ = 0;
  totalWritten_ = 0;
}

void TRURCustomWriteStream::WriteBytes(const void* data, std::int64_t count) {
  if (Stopped || count <= 0) return;
  // Flushing first keeps the already buffered bytes ahead of this block in the target.
  if (count >= kDirectWriteSize) {
    Flush();
    target_->WriteBuffer(data, count);
    totalWritten_ += count;
    return;
  }
  // Flushes when the write would reach the full size: with 65530 buffered, 6 more makes 65536, so
  // it flushes first. Since count is below 65520 here, the block always fits afterwards.
  if (bufferedCount_ + count >= kBufferSize) Flush();
  std::memcpy(buffer_.get() + bufferedCount_, data, static_cast<std::size_t>(count));
  bufferedCount_ += static_cast<std::int32_t>(count);
}

void TRURCustomWriteStream::WriteLongBE(std::uint32_t value) {
  if (Stopped) return;
  // The same rule for four bytes: the buffer is emptied before it could become exactly full.
  if (bufferedCount_ + 4 >= kBufferSize) Flush();
  std::uint8_t* cursor = buffer_.get() + bufferedCount_;
  cursor[0] = static_cast<std::uint8_t>(value >> 24);
  cursor[1] = static_cast<std::uint8_t>(value >> 16);
  cursor[2] = static_cast<std::uint8_t>(value >> 8);
  cursor[3] = static_cast<std::uint8_t>(value);
  bufferedCount_ += 4;
}

void TRURCustomWriteStream::Flush() {
  if (bufferedCount_ == 0) return;
  target_->WriteBuffer(buffer_.get(), bufferedCount_);
  // totalWritten_ counts only bytes already handed to the target, not those still buffered.
  totalWritten_ += bufferedCount_;
  bufferedCount_ = 0;
}

void TRURCustomWriteStream::FlushIfAny() {
  if (bufferedCount_ > 0) Flush();
}

void TRURCustomWriteStream::ProgressStart() {
  progress_.Start();
  Stopped = false;
  // Stopped is cleared before the opening report so a stop from an earlier write does not carry
  // over; that report may set it again.
  Stopped = DoProgress(0);
}

void TRURCustomWriteStream::ProgressStage(std::int32_t /*kind*/, std::int32_t steps, std::int32_t share) {
  progress_.Stage(steps, share);  // linear in the steps, the only kind
}

void TRURCustomWriteStream::ProgressStep(std::int32_t step) {
  if (const auto percent = progress_.Step(step)) Stopped = DoProgress(*percent);
}

void TRURCustomWriteStream::ProgressEnd() { Stopped = DoProgress(100); }

bool TRURCustomWriteStream::DoProgress(std::int32_t) { return false; }

void TRURCustomGraphicWriteStream::WriteToStream(TBitmap& bitmap, TStream& target) {
  BeginWrite(target);
  bitmap_ = &bitmap;
  WriteImage();
  FlushIfAny();
}

bool TRURCustomGraphicWriteStream::DoProgress(std::int32_t percent) {
  if (bitmap_ == nullptr || !bitmap_->OnProgress) return false;
  TProgressStage stage = TProgressStage::psEnding;
  std::uint8_t reported = 100;
  // Percent 0 becomes starting at 0, and 1 to 99 become running at that value. Anything else, such
  // as 100, a negative or 150, becomes ending at 100.
  if (percent == 0) {
    stage = TProgressStage::psStarting;
    reported = 0;
  } else if (percent >= 1 && percent <= 99) {
    stage = TProgressStage::psRunning;
    reported = static_cast<std::uint8_t>(percent);
  }
  bitmap_->OnProgress(*bitmap_, stage, reported, false, TRect{0, 0, 0, 0}, ProgressMessage);
  return false;
}

}  // namespace talvo
