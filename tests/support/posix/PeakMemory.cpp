#include "support/PeakMemory.h"

#include <fstream>
#include <string>

namespace talvo::test {
namespace {

// The peak resident set (VmHWM), in KiB; -1 when it cannot be read.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

PeakMemoryGrowth::PeakMemoryGrowth() {
  // Writing 5 resets the peak to the current resident set.
  std::ofstream("/proc/self/clear_refs") << "5";
  startKiB_ = PeakResidentKiB();
}

long PeakMemoryGrowth::KiB() const {
  const long peak = PeakResidentKiB();
  return startKiB_ < 0 || peak < 0 ? -1 : peak - startKiB_;
}

}  // namespace talvo::test
