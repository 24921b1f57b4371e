// The termination handler in a child process: it removes the temporary files
// being written, wherever the signal lands, and keeps an ignored signal ignored;
// a write past the file-size limit fails instead of ending the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/io/SafeFileWrite.h"
#include "platform/io/TemporaryFileRegistry.h"
#include "support/TestSupport.h"

namespace talvo {
namespace {

// Runs body in a child process with the handler installed; returns the raw
// wait status.
int RunInChild(const std::function<void()>& body) {
  // fork copies this process, so the handler is installed only in the child and the test runner's
  // own signal setup stays as it was. _exit ends the child without running exit handlers inherited
  // from the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    RemoveTemporaryFilesOnTermination();
    body();
    ::_exit(0);
  }
  int status = 0;
  // A failed fork or a failed wait both give -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

// Each writer writes part of its file and then blocks in pause. The case passes only if the
// process ends by the very signal sent and the folder is empty. So the handler must delete both
// writers' temporary files and then let the signal end the process.
TEST(TemporaryFileRegistry, TheSignalRemovesFilesBeingWrittenOnAnyThreadAndEndsTheProcess) {
  struct Case {
    const char* what;
    int signal;
    bool fromOtherThread;
  };
  for (const Case c :
       {Case{"SIGTERM in the writing thread", SIGTERM, false}, Case{"SIGINT while two threads write", SIGINT, true},
        Case{"SIGHUP while two threads write", SIGHUP, true}, Case{"SIGPIPE in the writing thread", SIGPIPE, false},
        Case{"SIGPIPE while two threads write", SIGPIPE, true}}) {
    test::ScratchDir dir;
    const int status = RunInChild([&] {
      std::atomic<int> writing{0};
      auto write = [&](const char* name) {
        WriteFileAtomically((dir / name).string(), [&](TStream& out) {
          out.WriteBuffer("partial", 7);
          ++writing;
          // In the single-thread cases the writer signals itself once its bytes are down. In the
          // other cases the main thread sends the signal after both writers have counted
          // themselves in writing.
          if (!c.fromOtherThread) ::raise(c.signal);
          for (;;) ::pause();
        });
      };
      // This call never returns, because its callback pauses until the signal ends the process.
      // The threads below are therefore started only in the two-thread cases.
      if (!c.fromOtherThread) write("a.out");
      std::thread first(write, "a.out");
      std::thread second(write, "b.out");
      while (writing < 2) std::this_thread::yield();
      ::kill(::getpid(), c.signal);
      first.join();
      second.join();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": status " << status;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.what;
  }
}

// SIGHUP is ignored before the fork so the child inherits that setting. Installing the handler
// must keep it ignored, so the raise does nothing and the write completes with exit 0. The parent
// restores the default afterwards.
TEST(TemporaryFileRegistry, ASignalIgnoredBeforeStaysIgnored) {
  test::ScratchDir dir;
  ::signal(SIGHUP, SIG_IGN);
  const int status = RunInChild([&] {
    ::raise(SIGHUP);
    WriteFileAtomically((dir / "a.out").string(), [](TStream& out) { out.WriteBuffer("done", 4); });
  });
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::exists(dir / "a.out"));
}

// With SIGXFSZ at its default, writing 5000 bytes under a 1000-byte RLIMIT_FSIZE would end the
// child. IgnoreFileSizeLimitSignal makes the write raise EWriteError instead. The old target must
// remain and no temporary file may be left.
TEST(TemporaryFileRegistry, AWritePastTheFileSizeLimitFailsLikeAFullDisk) {
  test::ScratchDir dir;
  const auto target = dir / "a.out";
  test::WriteWholeFile(target, {'o', 'l', 'd'});
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);  // as a process starts
    IgnoreFileSizeLimitSignal();
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<std::uint8_t> bytes(5000, 'x');
    try {
      WriteFileAtomically(target.string(), [&](TStream& out) {
        out.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      });
    } catch (const EWriteError&) {
      ::_exit(0);
    }
    ::_exit(1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << (WIFSIGNALED(status) ? " (ended by a signal)" : " (the write did not fail)");
  EXPECT_EQ(test::ReadWholeFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "a temporary file was left";
}

}  // namespace
}  // namespace talvo
