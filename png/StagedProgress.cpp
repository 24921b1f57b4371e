#include "png/StagedProgress.h"

namespace talvo {

void TStagedProgress::Start() {
  base_ = 0;
  last_ = 0;
  span_ = 0;
  left_ = 99;
  total_ = 1;
}

void TStagedProgress::Stage(std::int64_t total, std::int32_t share) {
  base_ += span_;
  last_ = base_;
  left_ -= span_;
  total_ = total > 0 ? total : 1;
  span_ = share >= 1 && share <= 99 ? left_ * share / 100 : left_;
}

std::optional<std::int32_t> TStagedProgress::Step(std::int64_t done) {
  // Taken in 64 bits: a stage may count billions of bytes or rows.
  const std::int64_t points = done < total_ ? (done > 0 ? done : 0) * span_ / total_ : span_;
  const auto percent = static_cast<std::int32_t>(base_ + points);
  if (percent <= last_) return std::nullopt;
  last_ = percent;
  return percent;
}

}  // namespace talvo
