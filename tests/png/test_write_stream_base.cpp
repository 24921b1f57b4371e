// The buffered write stream base: where the 64 KiB buffer flushes, what
// TotalWritten counts, what Stopped silences, and the progress figures.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Exceptions.h"
#include "png/write/BufferedWriteStream.h"

namespace talvo {
namespace {

// Records the size of every write the stream base makes; can be told to fail.
class RecordingStream : public TMemoryStream {
 public:
  // Counts only successful writes; when told to fail it answers 0 bytes written, which the base
  // treats as a failed write.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (failWrites) return 0;
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<std::int64_t> writes;
  bool failWrites = false;
};

// Exposes the base and records its progress reports; stops at stopAt.
class ProbeWriteStream : public TRURCustomWriteStream {
 public:
  std::vector<int> reports;
  // -1 never matches a percent, so by default no report asks to stop.
  int stopAt = -1;

 protected:
  bool DoProgress(std::int32_t percent) override {
    reports.push_back(percent);
    // Returning true asks the stream to stop, which sets Stopped.
    return percent == stopAt;
  }
};

// Byte i is first + i, wrapping past 255, so pieces begun at different values can be told apart in
// the output.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// The buffer holds fewer than 65536 bytes: a write that would bring it to 65536 flushes first, and
// a block of 65520 bytes or more is flushed after and then written straight to the target.
TEST(RURWriteBuffer, BlocksOf65520BytesOrMoreGoStraightToTheTargetAfterAFlush) {
  struct Case {
    std::int64_t buffered, block;
    std::vector<std::int64_t> writesBeforeFinalFlush;
    std::int32_t bufferedAfter;
  };
  const Case cases[] = {
      {0, 65520, {65520}, 0},         // direct, nothing to flush first
      {10, 65520, {10, 65520}, 0},    // flush, then direct
      {0, 65519, {}, 65519},          // fits the buffer
      {100, 70000, {100, 70000}, 0},  // larger than the buffer
      {17, 65519, {17}, 65519},       // 17 + 65519 reaches 65536: flush first, then buffer
      {16, 65519, {}, 65535},         // 65535 still fits
  };
  // Each case starts a fresh target and stream, so the recorded write sizes belong to that case
  // alone.
  for (const Case& c : cases) {
    RecordingStream target;
    ProbeWriteStream stream;
    stream.BeginWrite(target);
    const auto head = Bytes(static_cast<std::size_t>(c.buffered), 1);
    const auto block = Bytes(static_cast<std::size_t>(c.block), 7);
    stream.WriteBytes(head.data(), c.buffered);
    stream.WriteBytes(block.data(), c.block);
    // The target sees only flushes and direct writes at this point; whatever is still buffered
    // comes out at FlushIfAny.
    EXPECT_EQ(target.writes, c.writesBeforeFinalFlush) << c.buffered << "+" << c.block;
    EXPECT_EQ(stream.BufferedCount(), c.bufferedAfter) << c.buffered << "+" << c.block;
    stream.FlushIfAny();
    std::vector<std::uint8_t> expected = head;
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(target.Bytes(), expected);
    // TotalWritten counts both pieces once everything has reached the target.
    EXPECT_EQ(stream.TotalWritten(), c.buffered + c.block);
  }
}

TEST(RURWriteBuffer, WriteLongBEFlushesWhenTheFourBytesWouldReach65536) {
  // 65532 + 4 reaches 65536 and flushes first; 65531 + 4 = 65535 still fits in the buffer.
  for (const auto& [buffered, flushedFirst] : {std::pair{65532, true}, std::pair{65531, false}}) {
    RecordingStream target;
    ProbeWriteStream stream;
    stream.BeginWrite(target);
    // Two pieces below the direct-write size fill the buffer to `buffered`.
    const auto head = Bytes(static_cast<std::size_t>(buffered));
    // Two pieces of 60000 and buffered - 60000 bytes are each below 65520 and together stay below
    // 65536, so both stay in the buffer.
    stream.WriteBytes(head.data(), 60000);
    stream.WriteBytes(head.data() + 60000, buffered - 60000);
    stream.WriteLongBE(0x01020304);
    EXPECT_EQ(target.writes.size(), flushedFirst ? 1u : 0u) << buffered;
    EXPECT_EQ(stream.BufferedCount(), flushedFirst ? 4 : buffered + 4);
    stream.FlushIfAny();
    // The last four bytes must be the value most significant byte first.
    const std::vector<std::uint8_t> tail(target.Bytes().end() - 4, target.Bytes().end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(stream.TotalWritten(), buffered + 4);
  }
}

// The first flush of 100 bytes succeeds and is counted. The 50 buffered bytes and the direct
// 70000-byte write then both fail, and neither adds to TotalWritten.
TEST(RURWriteBuffer, AFailedTargetWriteRaisesAndIsNotCounted) {
  RecordingStream target;
  ProbeWriteStream stream;
  stream.BeginWrite(target);
  const auto block = Bytes(100);
  stream.WriteBytes(block.data(), 100);
  stream.Flush();
  stream.WriteBytes(block.data(), 50);
  target.failWrites = true;
  EXPECT_THROW(stream.Flush(), EWriteError);
  const auto big = Bytes(70000);
  EXPECT_THROW(stream.WriteBytes(big.data(), 70000), EWriteError);
  EXPECT_EQ(stream.TotalWritten(), 100);
}

// After Stopped, buffered and direct writes alike are dropped, yet FlushIfAny still delivers the 4
// bytes buffered before.
TEST(RURWriteBuffer, StoppedSilencesWritesButKeepsWhatIsBuffered) {
  RecordingStream target;
  ProbeWriteStream stream;
  stream.BeginWrite(target);
  stream.WriteLongBE(0xAABBCCDD);
  stream.Stopped = true;
  const auto block = Bytes(70000);
  stream.WriteBytes(block.data(), 10);
  stream.WriteBytes(block.data(), 70000);
  stream.WriteLongBE(1);
  stream.FlushIfAny();
  EXPECT_EQ(target.Bytes(), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(stream.TotalWritten(), 4);
}

// ProgressStart reports 0. The first stage takes 29 of the 99 points, and the second, with share
// 0, takes the remaining 70 in steps of 10. ProgressEnd adds the final 100.
TEST(RURWriteProgress, StagesShareTheRemainingPercentWithIntegerArithmetic) {
  ProbeWriteStream stream;
  stream.ProgressStart();
  stream.ProgressStage(1, 10, 30);  // span 99 * 30 / 100 = 29
  stream.ProgressStep(10);
  // Share 0 takes all that remains: step k reports 29 + 70 * k / 7, so 39, 49 ... 99.
  stream.ProgressStage(1, 7, 0);  // the remaining 70 from base 29
  for (int step = 1; step <= 7; ++step) stream.ProgressStep(step);
  stream.ProgressEnd();
  EXPECT_EQ(stream.reports, (std::vector<int>{0, 29, 39, 49, 59, 69, 79, 89, 99, 100}));
}

TEST(RURWriteProgress, ReportsOnlyWhenThePercentRises) {
  ProbeWriteStream stream;
  stream.ProgressStart();
  stream.ProgressStage(1, 300, 0);                 // 99 over 300 steps
  for (const int step : {1, 2, 3, 3, 4, 2, 7, 7})  // 0, 0, 0, 0, 1, 0, 2, 2
    stream.ProgressStep(step);
  // Only the start's 0 and the rises to 1 and 2 are reported; repeats and drops are not.
  EXPECT_EQ(stream.reports, (std::vector<int>{0, 1, 2}));
}

TEST(RURWriteProgress, ZeroStepsCountAsOneAndOutOfRangeSharesTakeEverything) {
  ProbeWriteStream stream;
  stream.ProgressStart();
  // A count of 0 steps is treated as 1, and a share of 150 falls back to the whole remaining 99.
  stream.ProgressStage(1, 0, 150);  // 1 step, span 99
  stream.ProgressStep(1);
  EXPECT_EQ(stream.reports, (std::vector<int>{0, 99}));
}

TEST(RURWriteProgress, ADoProgressAskingToStopSetsStoppedAndRestartClearsIt) {
  ProbeWriteStream stream;
  stream.stopAt = 29;
  stream.ProgressStart();
  stream.ProgressStage(1, 10, 30);
  // This step reports 29, which matches stopAt, so DoProgress asks to stop.
  stream.ProgressStep(10);
  EXPECT_TRUE(stream.Stopped);
  stream.stopAt = -1;
  // A new ProgressStart clears Stopped so the stream can be reused.
  stream.ProgressStart();
  EXPECT_FALSE(stream.Stopped);
}

// A graphic stream whose WriteImage writes a little and walks the progress model.
class ProbeGraphicStream : public TRURCustomGraphicWriteStream {
 public:
  bool fail = false;

 protected:
  // Writes four bytes after walking the progress model; with fail set it throws before
  // ProgressEnd, so the final flush is skipped.
  void WriteImage() override {
    ProgressStart();
    ProgressStage(1, 10, 30);
    ProgressStep(10);
    WriteLongBE(0x11223344);
    if (fail) throw EWriteError("probe");
    ProgressEnd();
  }
};

TEST(RURGraphicWrite, ForwardsProgressToTheBitmapAndFlushesAtTheEnd) {
  struct Report {
    TGraphic* sender;
    TProgressStage stage;
    int percent;
    bool redraw;
    TRect rect;
    std::string message;
  };
  TBitmap bitmap;
  std::vector<Report> reports;
  // Each progress figure from the stream reaches the bitmap's OnProgress with the bitmap as
  // sender.
  bitmap.OnProgress = [&](TGraphic& sender, TProgressStage stage, std::uint8_t percent, bool redraw, const TRect& rect,
                          const std::string& message) {
    reports.push_back({&sender, stage, percent, redraw, rect, message});
  };
  ProbeGraphicStream stream;
  stream.ProgressMessage = "working";
  TMemoryStream target;
  // WriteToStream runs WriteImage against the target and flushes the buffer once it returns.
  stream.WriteToStream(bitmap, target);
  EXPECT_EQ(target.Bytes(), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
  ASSERT_EQ(reports.size(), 3u);
  const TProgressStage stages[] = {TProgressStage::psStarting, TProgressStage::psRunning, TProgressStage::psEnding};
  // Start, one stage step (99 * 30 / 100 = 29) and end.
  const int percents[] = {0, 29, 100};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reports[i].sender, &bitmap);
    EXPECT_EQ(reports[i].stage, stages[i]);
    EXPECT_EQ(reports[i].percent, percents[i]);
    EXPECT_FALSE(reports[i].redraw);
    // Each report carries no redraw request, an empty rectangle and the stream's ProgressMessage.
    EXPECT_EQ(reports[i].rect, (TRect{0, 0, 0, 0}));
    EXPECT_EQ(reports[i].message, "working");
  }
  EXPECT_FALSE(stream.Stopped);
}

TEST(RURGraphicWrite, WithoutAHandlerTheWriteIsTheSameAndAFailureSkipsTheFinalFlush) {
  TBitmap bitmap;
  ProbeGraphicStream stream;
  TMemoryStream target;
  // With no OnProgress handler the same four bytes are still written.
  stream.WriteToStream(bitmap, target);
  EXPECT_EQ(target.Bytes().size(), 4u);

  ProbeGraphicStream failing;
  failing.fail = true;
  TMemoryStream untouched;
  EXPECT_THROW(failing.WriteToStream(bitmap, untouched), EWriteError);
  // The four bytes were still buffered when the throw came, so none reached the target.
  EXPECT_TRUE(untouched.Bytes().empty());
}

}  // namespace
}  // namespace talvo
