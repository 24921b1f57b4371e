// A failed save never costs the user a file: whatever stops a PNG save part of
// the way (a full disk, a stream that refuses bytes, an error raised inside
// the encoder, a folder that cannot be written), an existing output file keeps
// its bytes and no partial or temporary file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "app/core/JpegEncoder.h"
#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "png/PngError.h"
#include "png/PngPicture.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

using test::kOldBytes;

// Passes writes on to a target until budget bytes have gone through, then
// writes nothing more, as a disk that has filled up does.
class FillingStream : public TStream {
 public:
  FillingStream(TStream& target, std::int64_t budget) : target_(target), budget_(budget) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t n = std::min(count, budget_ - written_);
    if (n <= 0) return 0;
    const std::int64_t moved = target_.Write(buffer, n);
    written_ += moved;
    return moved;
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return target_.Seek(offset, origin); }
  std::int64_t Written() const { return written_; }

 private:
  TStream& target_;
  std::int64_t budget_;
  std::int64_t written_ = 0;
};

// A picture whose PNG file spans many image data chunks.
void MakeNoisyPicture(TDUVOZA& picture) {
  TBitmap& bitmap = picture.Bitmap();
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(400, 300);
  std::uint32_t state = 7;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.RowBytes(); ++x) {
      state = state * 1103515245u + 12345u;
      bitmap.ScanLine(y)[x] = static_cast<std::uint8_t>(state >> 23);
    }
  picture.IDATSize = 1024;
}

TEST(NoLostData, PngSaveThatFailsPartWayKeepsTheOldFileAndLeavesNothingElse) {
  struct Case {
    const char* what;
    // Writes (part of) a file to the stream it is given and then raises.
    std::function<void(TStream&)> writer;
  };
  const Case cases[] = {
      {"disk fills after 100000 bytes",
       [](TStream& out) {
         TDUVOZA picture;
         MakeNoisyPicture(picture);
         FillingStream full(out, 100000);
         EXPECT_THROW(picture.SaveToStream(full), EWriteError);
         EXPECT_EQ(full.Written(), 100000) << "the failure must come part of the way into the file";
         throw EWriteError(messages::kStreamWriteError);
       }},
      {"the encoder raises at row 200",
       [](TStream& out) {
         TDUVOZA picture;
         MakeNoisyPicture(picture);
         // The row hook runs only while a key text is set.
         picture.KeyText = "key";
         picture.OnEncodeRow = [&out](TDUVOZAWriteStream&, std::uint8_t*, int, int row, const std::string&) {
           if (row < 200) return;
           EXPECT_GT(out.Position(), 65536) << "the failure must come part of the way into the file";
           throw EDUVOZA("encoder failed");
         };
         picture.SaveToStream(out);
       }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto target = dir / "shot.png";
    WriteWholeFile(target, kOldBytes);
    EXPECT_THROW(WriteFileAtomically(target.string(), c.writer), Exception) << c.what;
    EXPECT_EQ(ReadWholeFile(target), kOldBytes) << c.what;
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"shot.png"}) << c.what;
  }
}

// The JPEG file goes to the disk while it is encoded: a disk that fills up
// stops the encoder with the stream's own error, and the old file stays.
TEST(NoLostData, JpegSaveThatFailsPartWayRaisesTheStreamsErrorAndKeepsTheOldFile) {
  ScratchDir dir;
  const auto target = dir / "shot.jpg";
  WriteWholeFile(target, kOldBytes);
  TDUVOZA picture;
  MakeNoisyPicture(picture);
  std::int64_t written = 0;
  EXPECT_THROW(WriteFileAtomically(target.string(),
                                   [&](TStream& out) {
                                     FillingStream full(out, 100000);
                                     try {
                                       EncodeJpeg(picture.Bitmap(), 100, full);
                                     } catch (...) {
                                       written = full.Written();
                                       throw;
                                     }
                                   }),
               EWriteError);
  EXPECT_EQ(written, 100000) << "the failure must come part of the way into the file";
  EXPECT_EQ(ReadWholeFile(target), kOldBytes);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"shot.jpg"});
}

TEST(NoLostData, SaveIntoAFolderThatCannotExistCreatesNothing) {
  ScratchDir dir;
  WriteWholeFile(dir / "plain", kOldBytes);
  // A path below a regular file can be created by nobody, root included.
  const auto target = dir / "plain" / "shot.png";
  TDUVOZA picture;
  MakeNoisyPicture(picture);
  EXPECT_THROW(WriteFileAtomically(target.string(), [&](TStream& out) { picture.SaveToStream(out); }), EFCreateError);
  EXPECT_EQ(ReadWholeFile(dir / "plain"), kOldBytes);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace talvo
