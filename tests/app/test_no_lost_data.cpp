// A failed save never costs the user a file: whatever stops a PNG save part of
// the way (a full disk, a stream that refuses bytes, an error raised inside
// the encoder, a folder that cannot be written), an existing output file keeps
// its bytes and no partial or temporary file is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FileSizeLimit.h"
#include "PipelineFixture.h"
#include "app/core/BatchMode.h"
#include "app/core/DropPipeline.h"
#include "platform/Exceptions.h"
#include "platform/SafeFileWrite.h"
#include "png/PngError.h"
#include "png/PngPicture.h"
#include "support/BmpFiles.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

const std::vector<std::uint8_t> kOldBytes{'o', 'l', 'd', ' ', 'p', 'n', 'g'};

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

TEST(NoLostData, DroppedPictureSavedAsPngOnAFullDiskKeepsTheOldPng) {
  ScratchDir dir;
  const auto source = dir / "shot.bmp";
  WriteWholeFile(source, test::MakeBmp(300, 200, 24, {}, [](int x, int y) {
                   return static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u));
                 }));
  WriteWholeFile(dir / "shot.png", kOldBytes);
  KirrunSetting setting;
  setting.format = 1;  // PNG
  test::RecordingSink sink;
  DropPipeline pipeline(setting, sink);
  // Any PNG of this picture is larger than 500 bytes.
  const int status = test::RunWithFileSizeLimit(500, [&] {
    pipeline.DropFiles({source.string()});
    return sink.messages == std::vector<test::Message>{test::kFailed, test::kSomeFailed} ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the failed save was not reported";
  EXPECT_EQ(ReadWholeFile(dir / "shot.png"), kOldBytes);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"shot.bmp", "shot.png"}));

  // The same drop with room on the disk replaces the file.
  pipeline.DropFiles({source.string()});
  EXPECT_EQ(sink.messages.back(), test::kAllDone);
  EXPECT_NE(ReadWholeFile(dir / "shot.png"), kOldBytes);
}

bool IsJpeg(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Converts a.bmp in dir to a.jpg as the command line does; answers the status.
int ConvertInBatch(const test::ScratchDir& dir) {
  WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(60, 30, RGBColor(10, 20, 30)));
  std::ostringstream err;
  return RunBatch({(dir / "a.bmp").string()}, (dir / "none.ini").string(), err);
}

TEST(NoLostData, AnOutputFileTheUserMayNotWriteIsKept) {
  // Renaming over a file needs only the folder's permission; the file's own
  // decides. A file that nobody may write is kept even by root, who may
  // otherwise write anything.
  const bool root = ::geteuid() == 0;
  struct Case {
    mode_t mode;
    bool replaced;
  };
  for (const Case c : {Case{0444, false}, Case{0400, false}, Case{0464, root}, Case{0644, true}, Case{0600, true}}) {
    ScratchDir dir;
    const auto output = dir / "a.jpg";
    WriteWholeFile(output, kOldBytes);
    ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);
    EXPECT_EQ(ConvertInBatch(dir), c.replaced ? 0 : 1) << std::oct << c.mode;
    EXPECT_EQ(IsJpeg(ReadWholeFile(output)), c.replaced) << std::oct << c.mode;
    if (!c.replaced) {
      EXPECT_EQ(ReadWholeFile(output), kOldBytes) << std::oct << c.mode;
    }
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << "the file keeps its mode";
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"a.bmp", "a.jpg"})) << std::oct << c.mode;
  }
}

TEST(NoLostData, AnOutputThatIsALinkWritesTheFileItNamesAndStaysALink) {
  struct Case {
    const char* what;
    // Makes dir/a.jpg a link that ends at dir/site/a.jpg.
    std::function<void(const std::filesystem::path& dir)> link;
  };
  const Case cases[] = {
      {"relative link", [](const auto& dir) { std::filesystem::create_symlink("site/a.jpg", dir / "a.jpg"); }},
      {"chain of links, absolute then relative",
       [](const auto& dir) {
         std::filesystem::create_symlink(dir / "site" / "b.jpg", dir / "a.jpg");
         std::filesystem::create_symlink("a.jpg", dir / "site" / "b.jpg");
       }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "site");
    WriteWholeFile(dir / "site" / "a.jpg", kOldBytes);
    c.link(dir.Path());
    EXPECT_EQ(ConvertInBatch(dir), 0) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.jpg")) << c.what;
    EXPECT_TRUE(IsJpeg(ReadWholeFile(dir / "site" / "a.jpg"))) << c.what;
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"a.bmp", "a.jpg", "site"})) << c.what;
    EXPECT_EQ(test::FileNamesIn(dir / "site").size(), std::filesystem::is_symlink(dir / "site" / "b.jpg") ? 2u : 1u)
        << c.what;
  }
}

TEST(NoLostData, LinksInALoopAreRefusedAndNothingIsWritten) {
  ScratchDir dir;
  std::filesystem::create_symlink("b.jpg", dir / "a.jpg");
  std::filesystem::create_symlink("a.jpg", dir / "b.jpg");
  EXPECT_EQ(ConvertInBatch(dir), 1);
  EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"a.bmp", "a.jpg", "b.jpg"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.jpg"));
}

// An output or input path that names a device, a FIFO or a socket, directly
// or through a link: the conversion fails with the usual message, at once,
// and the node stays as it was (a device is never replaced by a picture).
struct NodeCase {
  test::NodeKind kind;
  bool throughLink;
};

std::vector<NodeCase> NodeCases() {
  std::vector<NodeCase> cases;
  for (const test::NodeKind kind : test::kNodeKinds)
    for (const bool throughLink : {false, true}) cases.push_back({kind, throughLink});
  return cases;
}

std::string Describe(const NodeCase& c, const char* extra = "") {
  return std::string(test::NodeKindName(c.kind)) + (c.throughLink ? " behind a link" : "") + extra;
}

// Makes dir/name the node, or a link to dir/node; false when this process may
// not make the node (a device needs root).
bool MakeNodeAt(const test::ScratchDir& dir, const std::string& name, const NodeCase& c) {
  if (!c.throughLink) return test::MakeNode(c.kind, dir / name);
  if (!test::MakeNode(c.kind, dir / "node")) return false;
  std::filesystem::create_symlink("node", dir / name);
  return true;
}

// Converts dir/a.bmp in a child process; 0 when the pipeline reported one
// failed file, 1 for any other messages, -1 when it blocked or crashed.
int ConvertReportingFailure(const test::ScratchDir& dir, int format) {
  return test::RunInChildWithTimeLimit(test::kBlockingCallLimitSeconds, [&] {
    KirrunSetting setting;
    setting.format = format;
    test::RecordingSink sink;
    DropPipeline pipeline(setting, sink);
    pipeline.DropFiles({(dir / "a.bmp").string()});
    return sink.messages == std::vector<test::Message>{test::kFailed, test::kSomeFailed} ? 0 : 1;
  });
}

TEST(NoLostData, AnOutputThatIsNotARegularFileIsLeftAlone) {
  for (const NodeCase& c : NodeCases()) {
    for (const auto& [format, output] : {std::pair{0, "a.jpg"}, std::pair{1, "a.png"}}) {
      ScratchDir dir;
      WriteWholeFile(dir / "a.bmp", test::MakeSolidBmp24(60, 30, RGBColor(10, 20, 30)));
      if (!MakeNodeAt(dir, output, c)) continue;
      const std::vector<std::string> before = test::FileNamesIn(dir.Path());
      const std::string what = Describe(c, format == 0 ? " as a.jpg" : " as a.png");
      EXPECT_EQ(ConvertReportingFailure(dir, format), 0) << what;
      EXPECT_EQ(test::KindOfNode(dir / (c.throughLink ? "node" : output)), c.kind) << what;
      EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << what;
    }
  }
}

TEST(NoLostData, AnInputThatIsNotARegularFileFailsAtOnce) {
  for (const NodeCase& c : NodeCases()) {
    ScratchDir dir;
    if (!MakeNodeAt(dir, "a.bmp", c)) continue;
    const std::vector<std::string> before = test::FileNamesIn(dir.Path());
    EXPECT_EQ(ConvertReportingFailure(dir, 0), 0) << Describe(c) << " (-1: blocked)";
    EXPECT_EQ(test::KindOfNode(dir / (c.throughLink ? "node" : "a.bmp")), c.kind) << Describe(c);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << Describe(c);
  }
}

// Root converting over another user's picture must not take it away from
// that user: the new file keeps the old one's owner, group and mode.
TEST(NoLostData, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    ScratchDir dir;
    const auto output = dir / "a.jpg";
    WriteWholeFile(output, kOldBytes);
    ASSERT_EQ(::chown(output.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(output.c_str(), mode), 0);
    EXPECT_EQ(ConvertInBatch(dir), 0) << std::oct << mode;
    EXPECT_TRUE(IsJpeg(ReadWholeFile(output))) << std::oct << mode;
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOwner) << std::oct << mode;
    EXPECT_EQ(status.st_gid, kGroup) << std::oct << mode;
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
  }
}

}  // namespace
}  // namespace talvo
