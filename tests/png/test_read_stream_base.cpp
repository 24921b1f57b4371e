/*
 * Tests for the buffered big-endian reader and the graphic reader built on it. Each test makes
 * bytes with Pattern, puts them behind a memory stream and a file stream (Sources), or behind
 * CountingStream, and drives a reader through BeginRead, reads and skips, and EndRead. Results are
 * checked against the source bytes, against BigEndianAt, or across both sources. Small subclasses
 * override ReadImage or DoProgress so tests can act inside a graphic read or see progress reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"
#include "png/read/BufferedReadStream.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The odd factor 131 alone would repeat the sequence every 256 bytes. Adding i / 251 shifts it by
// one every 251 bytes, so longer windows do not repeat at that period.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// Folds width bytes, high byte first, as the expected value for ReadWordBE and ReadLongBE. For
// example, bytes 0x12 0x34 with width 2 give 0x1234.
std::uint32_t BigEndianAt(const Bytes& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// A stream that is not a memory stream (so the reader buffers it) and counts
// the Read calls that reach it. `claimedSize` may exceed the bytes it holds,
// which makes exact reads fail.
class CountingStream : public TStream {
 public:
  // A negative claimedSize (the default) makes the claimed size the real byte count.
  explicit CountingStream(Bytes bytes, std::int64_t claimedSize = -1)
      : bytes_(std::move(bytes)), claimed_(claimedSize < 0 ? static_cast<std::int64_t>(bytes_.size()) : claimedSize) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    ++reads;
    // The bytes left are clamped to [0, count]. With 10 bytes, position 8 and count 4 it copies 2.
    // At or past the end it copies 0, so a short read is how failure shows.
    const std::int64_t n = std::clamp<std::int64_t>(static_cast<std::int64_t>(bytes_.size()) - position_, 0, count);
    std::copy_n(bytes_.data() + position_, n, static_cast<std::uint8_t*>(buffer));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  // Seeking from the end counts from claimed_, not from the held bytes, so a position past the
  // real data is possible; later Reads then return 0.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    position_ = (origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? position_
                                                    : claimed_) +
                offset;
    return position_;
  }
  std::int64_t Size() override { return claimed_; }
  // Counts every Read call, including those that return 0.
  int reads = 0;

 private:
  Bytes bytes_;
  std::int64_t claimed_;
  std::int64_t position_ = 0;
};

// The same bytes behind a memory stream and behind a buffered (file) stream.
struct Sources {
  explicit Sources(const Bytes& bytes) : memory(bytes) {
    test::WriteWholeFile(scratch / "data.bin", bytes);
    file = std::make_unique<TFileStream>((scratch / "data.bin").string(), TFileStream::Mode::OpenRead);
  }
  // Declared before memory and file, so it is built first and destroyed last. The file stream is
  // closed before the folder goes away.
  test::ScratchDir scratch;
  TMemoryStream memory;
  std::unique_ptr<TFileStream> file;
  // Memory first, then file; tests that compare results[0] with results[1] rely on this order.
  std::vector<TStream*> Both() { return {&memory, file.get()}; }
};

// On an empty source, a size of 0 (which elsewhere means "up to the source's end") and a negative
// size both end the data at once.
TEST(RURCustomReadStream, EmptySourceEndsAtOnce) {
  for (const std::int64_t size : {0, -5}) {
    TMemoryStream empty;
    TRURCustomReadStream reader;
    reader.BeginRead(empty, size);
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.ReadByte(), 0);
    reader.EndRead();
  }
}

TEST(RURCustomReadStream, RequestsPastSizeEndQuietlyAndConsumeNothing) {
  Sources sources(Pattern(10));
  for (TStream* source : sources.Both()) {
    source->SetPosition(0);
    TRURCustomReadStream reader;
    reader.BeginRead(*source, 7);  // only the first 7 bytes are the reader's
    reader.Skip(4);
    EXPECT_EQ(reader.ReadLongBE(), 0u);  // 3 left: nothing consumed
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.GetPosition(), 4);
    EXPECT_EQ(reader.ReadByte(), 0);  // sticky

    // Reading exactly up to the 7-byte limit leaves EndOfData false. Only the next request past
    // the limit sets it.
    TRURCustomReadStream exact;
    source->SetPosition(0);
    exact.BeginRead(*source, 7);
    Bytes all(7);
    exact.ReadBytes(all.data(), 7);
    EXPECT_FALSE(exact.EndOfData);
    const Bytes source10 = Pattern(10);
    EXPECT_EQ(all, Bytes(source10.begin(), source10.begin() + 7));
    EXPECT_EQ(exact.ReadByte(), 0);
    EXPECT_TRUE(exact.EndOfData);
    EXPECT_EQ(exact.GetPosition(), 7);
  }
}

// For width 4, at runs from kReadBufferSize - 3 to kReadBufferSize - 1, so each value starts
// inside the first buffer and ends beyond it. With tail 0 the value ends exactly at the file's
// end; with tail 70000 a further read checks what follows.
TEST(RURCustomReadStream, ValuesStraddlingTheBufferEndAreReadWhole) {
  for (const std::size_t tail : {std::size_t{0}, std::size_t{70000}}) {
    for (const int width : {2, 4}) {
      for (std::size_t at = kReadBufferSize - width + 1; at < kReadBufferSize; ++at) {
        const Bytes bytes = Pattern(at + static_cast<std::size_t>(width) + tail);
        Sources sources(bytes);
        for (TStream* source : sources.Both()) {
          TRURCustomReadStream reader;
          reader.BeginRead(*source, 0);
          // Skipping at - 1 and then reading one byte puts the position exactly at `at`.
          reader.Skip(static_cast<std::int32_t>(at - 1));
          EXPECT_EQ(reader.ReadByte(), bytes[at - 1]);
          const std::uint32_t value = width == 2 ? reader.ReadWordBE() : reader.ReadLongBE();
          EXPECT_EQ(value, BigEndianAt(bytes, at, width)) << "at " << at << " width " << width << " tail " << tail;
          EXPECT_FALSE(reader.EndOfData);
          if (tail > 0) {
            EXPECT_EQ(reader.ReadLongBE(), BigEndianAt(bytes, at + width, 4));
          }
          reader.EndRead();
        }
      }
    }
  }
}

// Request sizes vary by round: blocks of 1 to 9000 bytes, skips of 1 to 3000, and one 140000-byte
// block in round 20. Every value and position is recorded, so any difference between the two
// sources shows up in the element-wise comparison.
TEST(RURCustomReadStream, FileAndMemorySourcesGiveTheSameResults) {
  const Bytes bytes = Pattern(300000);
  Sources sources(bytes);
  std::vector<std::vector<std::uint32_t>> results;
  for (TStream* source : sources.Both()) {
    TRURCustomReadStream reader;
    reader.BeginRead(*source, 0);
    std::vector<std::uint32_t> seen;
    Bytes block(140000);
    for (int round = 0; round < 40; ++round) {
      seen.push_back(reader.ReadByte());
      seen.push_back(reader.ReadWordBE());
      seen.push_back(reader.ReadLongBE());
      const auto count = static_cast<std::int32_t>((round * 7919) % 9000 + 1);
      reader.ReadBytes(block.data(), count);
      seen.insert(seen.end(), block.begin(), block.begin() + count);
      reader.Skip((round * 104729) % 3000 + 1);
      if (round == 20) {
        reader.ReadBytes(block.data(), 140000);
        seen.insert(seen.end(), block.begin(), block.end());
      }
      seen.push_back(static_cast<std::uint32_t>(reader.GetPosition()));
    }
    results.push_back(seen);
  }
  EXPECT_EQ(results[0], results[1]);
}

// The ReadByte before the block forces the first buffer fill, so the block starts at offset 1
// inside buffered data.
TEST(RURCustomReadStream, LargeBlockReadMatchesByteReadsAndBypassesTheBuffer) {
  const Bytes bytes = Pattern(200000 + 3);
  CountingStream blockSource(bytes);
  TRURCustomReadStream blockReader;
  blockReader.BeginRead(blockSource, 0);
  blockReader.ReadByte();
  Bytes block(200000);
  blockReader.ReadBytes(block.data(), 200000);
  // Fill, direct read of all but the last 64 KiB, refill: no byte read twice.
  EXPECT_LE(blockSource.reads, 4);

  Sources sources(bytes);
  TRURCustomReadStream byteReader;
  byteReader.BeginRead(*sources.file, 0);
  byteReader.ReadByte();
  Bytes single(200000);
  for (auto& b : single) b = byteReader.ReadByte();
  EXPECT_EQ(block, single);
  EXPECT_EQ(block, Bytes(bytes.begin() + 1, bytes.begin() + 200001));
  // The word after the block is the file's last two bytes, 200001 and 200002, which must come from
  // data read after the block.
  EXPECT_EQ(blockReader.ReadWordBE(), BigEndianAt(bytes, 200001, 2));
}

// A request for zero bytes sets Stopped. After that, reads return 0 and the position does not
// move.
TEST(RURCustomReadStream, ZeroLengthRequestsStopTheReader) {
  for (const bool viaSkip : {false, true}) {
    TMemoryStream source(Pattern(16));
    TRURCustomReadStream reader;
    reader.BeginRead(source, 0);
    std::uint8_t byte = 0;
    if (viaSkip)
      reader.Skip(0);
    else
      reader.ReadBytes(&byte, 0);
    EXPECT_TRUE(reader.Stopped);
    EXPECT_EQ(reader.ReadLongBE(), 0u);
    EXPECT_EQ(reader.GetPosition(), 0);
  }
}

// Starting at 10, the reader consumes 4 + 100000 + 1 bytes. EndRead must leave the source at
// 100015, not wherever buffering read ahead.
TEST(RURCustomReadStream, EndReadLeavesTheSourceAfterTheConsumedBytes) {
  const Bytes bytes = Pattern(200000);
  Sources sources(bytes);
  for (TStream* source : sources.Both()) {
    source->SetPosition(10);
    TRURCustomReadStream reader;
    reader.BeginRead(*source, 0);
    reader.ReadLongBE();
    reader.Skip(100000);  // past the buffer: a seek
    EXPECT_EQ(reader.ReadByte(), bytes[10 + 4 + 100000]);
    reader.EndRead();
    EXPECT_EQ(source->Position(), 10 + 4 + 100000 + 1);
  }
}

// A graphic reader whose image procedure records what it reads.
class RecordingReader : public TRURCustomGraphicReadStream {
 public:
  std::function<void(RecordingReader&)> body;
  std::int64_t Consumed() const { return position_; }

 protected:
  // Runs inside ReadFromStream after any MacBinary header is skipped; with no body set, nothing is
  // read.
  void ReadImage() override {
    if (body) body(*this);
  }
};

// Zeroing bytes 0 and 74 makes the pattern pass as a MacBinary header. Sizes above 128 skip it, so
// the first byte read is bytes[128] and the source ends at 129. At exactly 128 nothing is skipped,
// and the source ends at 1.
TEST(RURCustomGraphicReadStream, SkipsAMacBinaryHeaderOnlyWhenThereIsMoreThanItsSize) {
  for (const std::size_t size : {std::size_t{129}, std::size_t{500}, std::size_t{70000}, std::size_t{128}}) {
    Bytes bytes = Pattern(size);
    bytes[0] = 0;
    bytes[74] = 0;
    Sources sources(bytes);
    for (TStream* source : sources.Both()) {
      source->SetPosition(0);
      RecordingReader reader;
      std::uint8_t first = 0xEE;
      reader.body = [&](RecordingReader& r) { first = r.ReadByte(); };
      reader.ReadFromStream(nullptr, *source, 0);
      const bool skipped = size > 128;
      EXPECT_EQ(reader.MacBinaryFound, skipped) << size;
      EXPECT_EQ(first, bytes[skipped ? 128 : 0]) << size;
      EXPECT_EQ(source->Position(), skipped ? 129 : 1) << size;
    }
  }
}

// 300 bytes with byte 0 zero would let a header be skipped, yet the plain reader reads from offset
// 0: 0x00 then 42 give 42.
TEST(RURCustomReadStream, PlainReaderDoesNotLookForAMacBinaryHeader) {
  Bytes bytes(300, 0);
  bytes[0] = 0;
  bytes[1] = 42;
  TMemoryStream source(bytes);
  TRURCustomReadStream reader;
  reader.BeginRead(source, 0);
  EXPECT_EQ(reader.ReadWordBE(), 42);
}

// Records the percentages the reader reports.
class ProgressRecorder : public TRURCustomReadStream {
 public:
  std::vector<int> reported;

 protected:
  bool DoProgress(std::int32_t percent) override {
    reported.push_back(percent);
    return false;
  }
};

// The expected list begins with the 0 reported by ProgressStart and ends with the 100 from
// ProgressEnd. Every entry between them is higher than the one before.
TEST(RURCustomReadStream, ProgressGrantsStagesTheirShareAndReportsOnlyRises) {
  TMemoryStream source(Pattern(1000));
  ProgressRecorder reader;
  reader.BeginRead(source, 0);
  reader.ProgressStart();
  reader.ProgressStage(0, 0, 30);  // 29 points by bytes
  reader.Skip(500);
  reader.ProgressStep(0);           // 14
  reader.ProgressStep(0);           // no rise: nothing
  reader.ProgressStage(1, 10, 98);  // 98% of the 70 points left: 68
  reader.ProgressStep(5);           // 29 + 34
  reader.ProgressStep(20);          // counter past the total: the whole span
  reader.ProgressStage(0, 0, 0);    // the rest: 2 points
  reader.Skip(500);
  reader.ProgressStep(0);
  reader.ProgressEnd();
  EXPECT_EQ(reader.reported, (std::vector<int>{0, 14, 63, 97, 98, 100}));
}

class StoppingReader : public TRURCustomReadStream {
 protected:
  bool DoProgress(std::int32_t percent) override { return percent > 0; }
};

// DoProgress answers true for any percent above 0. ProgressStart's report of 0 does not stop
// reading, but step 1 of 2 reports more and sets Stopped.
TEST(RURCustomReadStream, AnAnswerOfTrueFromProgressStopsReading) {
  TMemoryStream source(Pattern(100));
  StoppingReader reader;
  reader.BeginRead(source, 0);
  reader.ProgressStart();
  EXPECT_FALSE(reader.Stopped);
  reader.ProgressStage(1, 2, 0);
  reader.ProgressStep(1);
  EXPECT_TRUE(reader.Stopped);
  EXPECT_EQ(reader.ReadByte(), 0);
}

// The error reaches the caller as EReadError. Afterwards OnChange fires once, for the later
// SetSize, so the handler was put back even though the read failed.
TEST(RURCustomGraphicReadStream, FailingSourcePassesItsErrorAfterCleanUp) {
  // The stream claims 100 000 bytes but holds 10: the first refill fails.
  CountingStream source(Pattern(10), 100000);
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TGraphic&) { ++changes; };
  RecordingReader reader;
  reader.body = [](RecordingReader& r) { r.GetPaletteBuffer(); };
  EXPECT_THROW(reader.ReadFromStream(&bitmap, source, 0), EReadError);
  ASSERT_TRUE(bitmap.OnChange);  // reattached
  bitmap.SetSize(2, 2);
  EXPECT_EQ(changes, 1);
}

// Inside the body OnChange is empty, so SetSize there is not counted; after the read the handler
// is back.
TEST(RURCustomGraphicReadStream, ChangeEventIsDetachedDuringTheRead) {
  TMemoryStream source(Pattern(64));
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TGraphic&) { ++changes; };
  RecordingReader reader;
  reader.body = [&](RecordingReader&) {
    EXPECT_FALSE(bitmap.OnChange);
    bitmap.SetSize(3, 3);
  };
  reader.ReadFromStream(&bitmap, source, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(bitmap.OnChange);
}

}  // namespace
}  // namespace talvo
