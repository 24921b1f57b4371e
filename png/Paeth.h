#pragma once
// The Paeth predictor of the PNG format, shared by the encoder's filter and the
// decoder's unfilter.
#include <cstdint>

namespace talvo {

// The predictor of the Paeth filter: the neighbour nearest to left + above -
// upperLeft, ties going to left, then above.
constexpr std::uint8_t PaethPredictor(int left, int above, int upperLeft) {
  const int estimate = left + above - upperLeft;
  const int toLeft = estimate > left ? estimate - left : left - estimate;
  const int toAbove = estimate > above ? estimate - above : above - estimate;
  const int toUpperLeft = estimate > upperLeft ? estimate - upperLeft : upperLeft - estimate;
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
  if (toAbove <= toUpperLeft) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(upperLeft);
}

}  // namespace talvo
