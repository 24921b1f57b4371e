#pragma once
// The staged progress of the codec's read and write stream bases: 99 points
// are granted to stages in turn, each stage taking a share of the points
// still open, and a whole percentage is reported only when it rises. 100 is
// never reached by a stage; the streams report it when the work ends.
#include <cstdint>
#include <optional>

namespace talvo {

// What a stage counts: the bytes a reader consumes from the stage's start, or
// the steps its caller reports.
enum class TStageCounter : std::int32_t { Bytes = 0, Steps = 1 };

// The share that takes every point still open.
inline constexpr std::int32_t kRestOfPoints = 0;

// A stage as a stream opens it: what it counts and the percent of the points
// still open that it takes (1 to 99, or kRestOfPoints). The codec's stages
// are named in png/ProgressStages.h.
struct TStageGrant {
  TStageCounter Counter;
  std::int32_t Share;
};

class TStagedProgress {
 public:
  // Opens the 99 points anew; nothing is granted or reported yet.
  void Start();
  // Closes the current stage and opens the next, counted out of total (0 or
  // less counts as 1). A share of 1 to 99 takes that percent of the points
  // still open (truncated); any other share takes all of them.
  void Stage(std::int64_t total, std::int32_t share);
  // The percentage reached after done of the stage's total (past the total
  // counts as the whole stage) when it is above the last one reported, which
  // it then becomes; no value otherwise.
  std::optional<std::int32_t> Step(std::int64_t done);

 private:
  std::int32_t base_ = 0;   // points of the stages before the current one
  std::int32_t last_ = 0;   // last percentage reported
  std::int32_t span_ = 0;   // points of the current stage
  std::int32_t left_ = 0;   // points not yet granted to a stage
  std::int64_t total_ = 1;  // what the current stage counts to, never 0
};

}  // namespace talvo
