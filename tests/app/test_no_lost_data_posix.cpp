// The cases of test_no_lost_data.cpp that need Linux: a full disk made by
// the file-size limit, file modes, owners, symbolic links, and FIFOs, devices
// and sockets in place of the output or the input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BatchConversion.h"
#include "FileSizeLimit.h"
#include "PipelineFixture.h"
#include "app/core/DropPipeline.h"
#include "support/BmpFiles.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ConvertInBatch;
using test::IsJpeg;
using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

using test::kOldBytes;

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
