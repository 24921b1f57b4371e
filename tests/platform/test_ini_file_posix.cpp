// The settings file's reader against files that are not regular files.
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/io/IniFile.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::ScratchDir;

// A FIFO without a writer would keep the reader waiting for ever; a device
// reads as endless or empty text that is no settings file.
TEST(IniFileTest, ANodeThatIsNotARegularFileRaisesAtOnce) {
  for (const test::NodeKind kind : test::kNodeKinds) {
    ScratchDir dir;
    const auto path = dir / "a.ini";
    if (!test::MakeNode(kind, path)) continue;  // a device needs root
    const int status = test::RunInChildWithTimeLimit(test::kBlockingCallLimitSeconds, [&] {
      try {
        TIniFile ini(path.string());
      } catch (const EFOpenError&) {
        return 0;
      }
      return 1;
    });
    EXPECT_EQ(status, 0) << test::NodeKindName(kind) << " (-1: blocked)";
    EXPECT_EQ(test::KindOfNode(path), kind) << test::NodeKindName(kind);
  }
}

}  // namespace
}  // namespace talvo
