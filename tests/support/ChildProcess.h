#pragma once
// Runs code that might block for ever (opening a FIFO, reading a device) in a
// child process with a time limit, so that a fault fails the test instead of
// hanging the suite.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace talvo::test {

// Answers the exit status of a child running body (what body returned), or
// -1 when the child did not exit normally: killed by SIGALRM after
// limitSeconds, or by any other signal.
inline int RunInChildWithTimeLimit(unsigned limitSeconds, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(limitSeconds);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Ten seconds: every guarded call returns at once when it works.
inline constexpr unsigned kBlockingCallLimitSeconds = 10;

}  // namespace talvo::test
