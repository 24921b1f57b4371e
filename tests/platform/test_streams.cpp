/*
 * Tests the stream types and the atomic file write built on them. The types are a growable memory
 * stream, a read-only stream over borrowed bytes, and a file stream. WriteFileAtomically hands a
 * stream to a callback and replaces the target only when the callback returns normally. Each test
 * checks a normal transfer and the exception raised when a read, write or open cannot be
 * completed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// Position moves with each transfer. After seeking to 1 and reading 3 bytes it is 4, so reading 2
// more from 5 bytes falls short and raises EReadError rather than returning fewer bytes. Seeking
// -2 from the end gives 5 - 2 = 3.
TEST(MemoryStream, ReadsWritesSeeksAndRaisesOnShortTransfers) {
  TMemoryStream stream;
  const std::uint8_t data[] = {1, 2, 3, 4, 5};
  stream.WriteBuffer(data, 5);
  EXPECT_EQ(stream.Size(), 5);
  EXPECT_EQ(stream.Position(), 5);
  stream.SetPosition(1);
  std::uint8_t out[3];
  stream.ReadBuffer(out, 3);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 4);
  EXPECT_EQ(stream.Memory()[4], 5);  // readable in place
  EXPECT_THROW(stream.ReadBuffer(out, 2), EReadError);
  EXPECT_EQ(stream.Seek(-2, TSeekOrigin::soEnd), 3);
}

// Memory() returns the caller's own pointer, so the bytes are read in place and the array must
// outlive the stream.
TEST(ReadOnlyMemoryStream, ReadsBorrowedBytesAndRefusesWrites) {
  const std::uint8_t data[] = {7, 8};
  TReadOnlyMemoryStream stream(data);
  std::uint8_t out[2];
  stream.ReadBuffer(out, 2);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(stream.Memory(), data);
  EXPECT_THROW(stream.WriteBuffer(out, 1), EWriteError);
}

// The writing stream is closed at the end of its scope, before the file is opened again for
// reading. A missing path and a folder both raise EFOpenError.
TEST(FileStream, RoundTripsAndReportsMissingFiles) {
  test::ScratchDir dir;
  const auto path = (dir / "a.bin").string();
  {
    TFileStream out(path, TFileStream::Mode::Create);
    out.WriteBuffer("abc", 3);
  }
  TFileStream in(path, TFileStream::Mode::OpenRead);
  EXPECT_EQ(in.Size(), 3);
  char buf[3];
  in.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_THROW(in.ReadBuffer(buf, 1), EReadError);
  EXPECT_THROW(TFileStream((dir / "missing").string(), TFileStream::Mode::OpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir.Path().string(), TFileStream::Mode::OpenRead), EFOpenError);
}

// When the callback throws after writing part of the data, the old bytes stay and the folder holds
// only the target. A path under folders that do not exist raises EFCreateError.
TEST(WriteFileAtomically, ReplacesOnlyWhenComplete) {
  test::ScratchDir dir;
  const auto path = (dir / "out.txt").string();
  test::WriteWholeFile(path, {'o', 'l', 'd'});
  EXPECT_THROW(WriteFileAtomically(path,
                                   [](TStream& out) {
                                     out.WriteBuffer("partial", 7);
                                     throw EWriteError("disk full");
                                   }),
               EWriteError);
  EXPECT_EQ(test::ReadWholeFile(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left

  WriteFileAtomically(path, [](TStream& out) { out.WriteBuffer("new", 3); });
  EXPECT_EQ(test::ReadWholeFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_THROW(WriteFileAtomically((dir / "no/such/folder/x").string(), [](TStream&) {}), EFCreateError);
}

}  // namespace
}  // namespace talvo
