#pragma once
// The stages of the codec's progress reports, in the order they open, with
// the share of the 99 points each one takes. A share is a percent of the
// points still open when the stage opens, truncated; the points each stage
// ends up with are noted beside it.
#include <cstdint>

#include "png/StagedProgress.h"

namespace talvo::stages {

// ---- decoder ----

// The signature and the chunks up to the first image data, counted in bytes
// of the input: 30 percent of 99, 29 points.
inline constexpr TStageGrant kReadChunks{TStageCounter::Bytes, 30};
// The image rows over all passes: 98 percent of the 70 left, 68 points.
inline constexpr TStageGrant kReadRows{TStageCounter::Steps, 98};
// Whatever follows the image data, counted in bytes: the 2 points left.
inline constexpr TStageGrant kReadTrailingChunks{TStageCounter::Bytes, kRestOfPoints};

// ---- encoder ----

// The signature, header and ancillary chunks, reported as one step out of
// kWriteChunkSteps once they are written: 30 percent of 99, 29 points.
inline constexpr TStageGrant kWriteChunks{TStageCounter::Steps, 30};
inline constexpr std::int32_t kWriteChunkSteps = 10;
// The image rows over all passes: the 70 points left.
inline constexpr TStageGrant kWriteRows{TStageCounter::Steps, kRestOfPoints};

}  // namespace talvo::stages
