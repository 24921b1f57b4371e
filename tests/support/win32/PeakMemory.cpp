// windows.h first: psapi.h needs its types.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include "support/PeakMemory.h"

#include <algorithm>

namespace talvo::test {
namespace {

struct Use {
  long workingSetKiB = -1;
  long peakWorkingSetKiB = -1;
  long committedKiB = -1;
  long peakCommittedKiB = -1;
};

Use CurrentUse() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return {};
  return {static_cast<long>(counters.WorkingSetSize / 1024), static_cast<long>(counters.PeakWorkingSetSize / 1024),
          static_cast<long>(counters.PagefileUsage / 1024), static_cast<long>(counters.PeakPagefileUsage / 1024)};
}

}  // namespace

// Windows cannot reset a process's peaks, so the rise is taken from the use
// at construction; in a fresh child process the peak so far is little above
// that. Both the memory touched (working set) and the memory committed count:
// the larger rise is the answer.
PeakMemoryGrowth::PeakMemoryGrowth() {
  const Use use = CurrentUse();
  startKiB_ = use.workingSetKiB;
  startCommittedKiB_ = use.committedKiB;
}

long PeakMemoryGrowth::KiB() const {
  const Use use = CurrentUse();
  if (startKiB_ < 0 || use.peakWorkingSetKiB < 0) return -1;
  return std::max(use.peakWorkingSetKiB - startKiB_, use.peakCommittedKiB - startCommittedKiB_);
}

}  // namespace talvo::test
