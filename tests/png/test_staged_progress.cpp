/*
 * Checks TStagedProgress, which shares the points 0 to 99 among stages. Each Stage(total, share)
 * takes a share of the points still open, starting where the last stage ended. Each Step(done)
 * returns a percent only when that percent rises. Start opens all the points again and must come
 * before the first stage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "png/ProgressStages.h"
#include "png/StagedProgress.h"

namespace talvo {
namespace {

// One call on the progress: a stage (total, share) or a step (done).
struct Call {
  // True for a Stage call, false for a Step call.
  bool stage;
  // The stage's total, or the step's count done.
  std::int64_t value;
  // Percent of the open points; read only by Stage calls.
  std::int32_t share = 0;
};
Call Stage(std::int64_t total, std::int32_t share) { return {true, total, share}; }
Call Step(std::int64_t done) { return {false, done}; }

// Replays the calls on a freshly started progress and keeps only the percents that Step returned.
std::vector<std::int32_t> Reports(const std::vector<Call>& calls) {
  TStagedProgress progress;
  progress.Start();
  std::vector<std::int32_t> reports;
  for (const Call& call : calls) {
    if (call.stage)
      progress.Stage(call.value, call.share);
    else if (const auto percent = progress.Step(call.value))
      reports.push_back(*percent);
  }
  return reports;
}

// Worked case: Stage(10, 30) takes 29 of 99 points, so Step(10) gives 29. Stage(7, 0) takes the
// other 70 from base 29: Step(1) gives 29 + 70 / 7 = 39, and Step(7) gives 99.
TEST(StagedProgress, StagesShareTheOpenPointsAndReportOnlyRises) {
  struct Case {
    const char* what;
    std::vector<Call> calls;
    std::vector<std::int32_t> reports;
  };
  // In the "new stage" case, step 1 of 10 over 49 points reports 4. The second stage still starts
  // at 49, takes half of the 50 left, and a tenth of that lands at 51.
  const Case cases[] = {
      {"30% of 99 is 29, the rest from base 29",
       {Stage(10, 30), Step(10), Stage(7, 0), Step(1), Step(7)},
       {29, 39, 99}},
      {"a repeated or smaller step reports nothing",
       {Stage(300, 0), Step(3), Step(4), Step(2), Step(7), Step(7)},
       {1, 2}},
      {"a step past the total counts as the whole stage", {Stage(10, 98), Step(5), Step(20)}, {48, 97}},
      {"total 0 or less counts as 1", {Stage(0, 50), Step(1), Stage(-5, 0), Step(1)}, {49, 99}},
      {"shares 0, 100 and above, and below 0 take all that is open", {Stage(1, 150), Step(1)}, {99}},
      {"a negative share takes all too", {Stage(1, -20), Step(1)}, {99}},
      {"a new stage starts at the end of the last, reported or not",
       {Stage(10, 50), Step(1), Stage(10, 50), Step(1)},
       {4, 51}},
      {"a stage of billions of bytes does not overflow",
       {Stage(std::int64_t{3} << 32, 0), Step(std::int64_t{3} << 31)},
       {49}},
      {"no stage reaches 100", {Stage(1, 0), Step(1), Stage(1, 0), Step(1)}, {99}},
  };
  for (const Case& c : cases) EXPECT_EQ(Reports(c.calls), c.reports) << c.what;
}

// Each codec stage is run whole, with a total of 1 and one step, so the percent each stage ends at
// can be checked.
TEST(StagedProgress, TheCodecsStagesEndWhereTheirNotesSay) {
  const auto whole = [](const TStageGrant& stage) { return Call{true, 1, stage.Share}; };
  EXPECT_EQ(Reports({whole(stages::kReadChunks), Step(1), whole(stages::kReadRows), Step(1),
                     whole(stages::kReadTrailingChunks), Step(1)}),
            (std::vector<std::int32_t>{29, 97, 99}));
  EXPECT_EQ(Reports({whole(stages::kWriteChunks), Step(1), whole(stages::kWriteRows), Step(1)}),
            (std::vector<std::int32_t>{29, 99}));
}

// The second Start drops the 99 already reached, so half of a fresh two-step stage gives 49 again.
TEST(StagedProgress, StartOpensThePointsAnew) {
  TStagedProgress progress;
  progress.Start();
  progress.Stage(1, 0);
  EXPECT_EQ(progress.Step(1), std::optional<std::int32_t>{99});
  progress.Start();
  progress.Stage(2, 0);
  EXPECT_EQ(progress.Step(1), std::optional<std::int32_t>{49});
}

}  // namespace
}  // namespace talvo
