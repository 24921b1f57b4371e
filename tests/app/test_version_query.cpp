#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/core/setting_common.h"
#include "platform/io/ExecutablePath.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ReadWholeFile;
using test::ScratchDir;
using test::WriteWholeFile;

constexpr const char* kProjectVersion = TALVO_PROJECT_VERSION;

TEST(VersionQueryTest, FindsTheRecordLinkedIntoThisProgram) {
  const std::string self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(QueryFileVersion(self), kProjectVersion);
}

TEST(VersionQueryTest, FilesWithoutARecordGiveEmptyText) {
  ScratchDir dir;
  WriteWholeFile(dir / "empty", {});
  for (const std::string& path :
       std::vector<std::string>{"/bin/true", "/nonexistent/file", "/", (dir / "empty").string()})
    EXPECT_EQ(QueryFileVersion(path), "") << path;
}

// Copies of this program with zeros in front, so that the record straddles
// the query's read boundaries at several places; and copies cut inside the value.
TEST(VersionQueryTest, RecordIsFoundWhereverItLiesInTheFile) {
  const std::vector<std::uint8_t> self = ReadWholeFile(ExecutablePath());
  // Locate the value the way a reader of the file would: the key, a zero, the value.
  std::string pattern = "FileVersion";
  pattern += '\0';
  pattern += kProjectVersion;
  const auto at = std::search(self.begin(), self.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, self.end());
  const std::size_t valueOffset =
      static_cast<std::size_t>(at - self.begin()) + pattern.size() - std::string(kProjectVersion).size();

  ScratchDir dir;
  constexpr std::size_t kBoundary = 64 * 1024;
  for (int shift : {-40, -12, -3, 0, 2, 7, 30}) {
    const std::size_t padding = (kBoundary - (valueOffset + shift) % kBoundary) % kBoundary;
    std::vector<std::uint8_t> copy(padding, 0);
    copy.insert(copy.end(), self.begin(), self.end());
    WriteWholeFile(dir / "copy", copy);
    EXPECT_EQ(QueryFileVersion((dir / "copy").string()), kProjectVersion) << "shift " << shift;
  }

  // Cut before the value's terminating zero: no value.
  const std::vector<std::uint8_t> cut(self.begin(), self.begin() + static_cast<std::ptrdiff_t>(valueOffset + 3));
  WriteWholeFile(dir / "cut", cut);
  EXPECT_EQ(QueryFileVersion((dir / "cut").string()), "");
}

}  // namespace
}  // namespace talvo
