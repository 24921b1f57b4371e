// Paths that name something other than a regular file (a FIFO, a device, a
// socket): opening one fails at once instead of waiting for a writer, and a
// save never renames its file over one.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/Stream.h"
#include "support/ChildProcess.h"
#include "support/FileNodes.h"
#include "support/OpenModes.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

using test::KindOfNode;
using test::NodeKind;
using test::NodeKindName;

// What a child reports back about one open.
enum Outcome { kRefused = 0, kOpened = 1, kOtherError = 2 };

// For each node kind and open mode, the open runs in a child process under a time limit, so an
// open that would block, such as reading a FIFO that has no writer, cannot hang the test. The
// child's return value encodes which exception it saw.
TEST(FileKinds, OpeningANodeFailsAtOnceAndLeavesItAlone) {
  for (const NodeKind kind : test::kNodeKinds) {
    for (const test::OpenModeCase& m : test::kOpenModes) {
      test::ScratchDir dir;
      const auto node = dir / "node";
      if (!test::MakeNode(kind, node)) continue;  // a device needs root
      const int outcome = test::RunInChildWithTimeLimit(test::kBlockingCallLimitSeconds, [&] {
        try {
          TFileStream stream(node.string(), m.mode);
          // Each branch returns a plain int, so the lambda's deduced return type stays the same
          // across all of them.
          return int{kOpened};
        } catch (const EFOpenError&) {
          // The mode decides which exception counts as a refusal: Create must fail with
          // EFCreateError and every other mode with EFOpenError. The wrong exception type is
          // reported as kOtherError.
          return m.mode == TFileStream::Mode::Create ? int{kOtherError} : int{kRefused};
        } catch (const EFCreateError&) {
          return m.mode == TFileStream::Mode::Create ? int{kRefused} : int{kOtherError};
        } catch (...) {
          return int{kOtherError};
        }
      });
      EXPECT_EQ(outcome, kRefused) << NodeKindName(kind) << ", " << m.name << " (-1: blocked or crashed)";
      // The node must keep its kind afterwards, so an open in Create mode cannot have replaced it
      // with a regular file.
      EXPECT_EQ(KindOfNode(node), kind) << NodeKindName(kind) << ", " << m.name;
    }
  }
}

TEST(FileKinds, TheRefusalNamesThePathAndWhy) {
  test::ScratchDir dir;
  const auto fifo = dir / "x.bmp";
  ASSERT_TRUE(test::MakeNode(NodeKind::Fifo, fifo));
  // This runs in a child because an open for reading on a FIFO could block. The child returns 0
  // for the exact message, 1 for any other message, and 2 when nothing was thrown.
  const int outcome = test::RunInChildWithTimeLimit(test::kBlockingCallLimitSeconds, [&] {
    try {
      TFileStream stream(fifo.string(), TFileStream::Mode::OpenRead);
    } catch (const EFOpenError& error) {
      return std::string(error.what()) == "Cannot open file \"" + fifo.string() + "\". Not a regular file" ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(outcome, 0);
}

TEST(FileKinds, ARegularFileReadsAsBeforeWithoutNonBlockingMode) {
  test::ScratchDir dir;
  test::WriteWholeFile(dir / "a.bin", {1, 2, 3});
  TFileStream stream((dir / "a.bin").string(), TFileStream::Mode::OpenRead);
  // No O_NONBLOCK flag may be left on the descriptor, so a regular file is still read in ordinary
  // blocking mode.
  EXPECT_EQ(::fcntl(stream.Handle(), F_GETFL) & O_NONBLOCK, 0);
  std::uint8_t bytes[3] = {};
  stream.ReadBuffer(bytes, 3);
  EXPECT_EQ(bytes[2], 3);
}

TEST(FileKinds, ASaveNeverReplacesANodeNorTheNodeALinkEndsAt) {
  struct PathCase {
    const char* name;
    // The path to save to, given the node's name in dir.
    std::string (*makePath)(const test::ScratchDir& dir);
  };
  // link1 is made before its target link2 exists, which symlink creation allows. Both links use
  // relative targets, resolved against dir.
  const PathCase paths[] = {
      {"the node itself", [](const test::ScratchDir& dir) { return (dir / "node").string(); }},
      {"a link to it",
       [](const test::ScratchDir& dir) {
         std::filesystem::create_symlink("node", dir / "link");
         return (dir / "link").string();
       }},
      {"a chain of links to it",
       [](const test::ScratchDir& dir) {
         std::filesystem::create_symlink(dir / "link2", dir / "link1");
         std::filesystem::create_symlink("node", dir / "link2");
         return (dir / "link1").string();
       }},
  };
  for (const NodeKind kind : test::kNodeKinds) {
    for (const PathCase& p : paths) {
      test::ScratchDir dir;
      if (!test::MakeNode(kind, dir / "node")) continue;  // a device needs root
      const std::string path = p.makePath(dir);
      // This listing lets the last check catch a leftover temporary file or a rename over a link.
      const std::vector<std::string> before = test::FileNamesIn(dir.Path());
      bool wrote = false;
      try {
        // The writer sets wrote, so the refusal must come before the callback runs at all.
        WriteFileAtomically(path, [&](TStream& out) {
          wrote = true;
          out.WriteBuffer("new", 3);
        });
        ADD_FAILURE() << NodeKindName(kind) << ", " << p.name << ": the save succeeded";
      } catch (const EFCreateError& error) {
        // The message names the path as given, which is the link itself and not the node it ends
        // at.
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". Not a regular file")
            << NodeKindName(kind) << ", " << p.name;
      }
      EXPECT_FALSE(wrote) << NodeKindName(kind) << ", " << p.name << ": refused only after writing";
      EXPECT_EQ(KindOfNode(dir / "node"), kind) << NodeKindName(kind) << ", " << p.name;
      EXPECT_EQ(test::FileNamesIn(dir.Path()), before) << NodeKindName(kind) << ", " << p.name;
    }
  }
}

}  // namespace
}  // namespace talvo
