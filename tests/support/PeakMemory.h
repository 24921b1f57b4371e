#pragma once
// How far this process's peak memory rises over a stretch of its life; the
// read-limit tests run each hostile load in a fresh child process and measure
// it there.

namespace talvo::test {

// Measures from its construction on.
class PeakMemoryGrowth {
 public:
  PeakMemoryGrowth();
  // KiB by which the peak rose above the use at construction; -1 when the
  // system does not tell.
  long KiB() const;

 private:
  long startKiB_ = -1;
  // Where the system counts committed memory apart from the memory touched.
  long startCommittedKiB_ = -1;
};

}  // namespace talvo::test
