// The scope guards: clean-up on every exit, and clean-up whose own failure
// never hides the error that ended the scope.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ScopeExit.h"

namespace talvo {
namespace {

struct First : std::runtime_error {
  First() : std::runtime_error("first") {}
};
struct CleanUpFailed : std::runtime_error {
  CleanUpFailed() : std::runtime_error("clean-up") {}
};

TEST(ScopeExit, RunsOnceWhetherTheScopeEndsNormallyOrByAnException) {
  int runs = 0;
  {
    const ScopeExit guard([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        const ScopeExit guard([&] { ++runs; });
        throw First();
      },
      First);
  EXPECT_EQ(runs, 2);
}

TEST(FirstErrorGuard, AfterANormalExitTheCleanUpFailureReachesTheCaller) {
  int runs = 0;
  EXPECT_THROW(
      {
        const FirstErrorGuard guard([&] {
          ++runs;
          throw CleanUpFailed();
        });
      },
      CleanUpFailed);
  EXPECT_EQ(runs, 1);

  {
    const FirstErrorGuard quiet([&] { ++runs; });
  }
  EXPECT_EQ(runs, 2);
}

TEST(FirstErrorGuard, WhileAnErrorUnwindsTheScopeTheCleanUpRunsAndItsFailureIsDropped) {
  int runs = 0;
  try {
    const FirstErrorGuard guard([&] {
      ++runs;
      throw CleanUpFailed();
    });
    throw First();
  } catch (const First&) {
    SUCCEED();
  } catch (...) {
    ADD_FAILURE() << "the clean-up's failure replaced the first error";
  }
  EXPECT_EQ(runs, 1);
}

// A guard used inside a destructor that runs while some other error unwinds:
// its own scope ends normally, so its failure must still reach the code
// around it instead of being dropped for the unrelated error.
struct UnwindProbe {
  bool* sawCleanUpFailure;
  ~UnwindProbe() {
    try {
      const FirstErrorGuard guard([] { throw CleanUpFailed(); });
    } catch (const CleanUpFailed&) {
      *sawCleanUpFailure = true;
    }
  }
};

TEST(FirstErrorGuard, CountsOnlyTheErrorsThatBeganAfterIt) {
  bool sawCleanUpFailure = false;
  EXPECT_THROW(
      {
        const UnwindProbe probe{&sawCleanUpFailure};
        throw First();
      },
      First);
  EXPECT_TRUE(sawCleanUpFailure);
}

}  // namespace
}  // namespace talvo
