#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/image/ImageSize.h"

namespace talvo {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kWidestHeader = std::numeric_limits<std::int32_t>::max();
constexpr std::optional<std::int64_t> kNone = std::nullopt;

TEST(ImageSize, RowAndImageBytesIncludingTheOverflowEdges) {
  struct Case {
    std::int64_t width, height, bits;
    std::optional<std::int64_t> packed, aligned, image;
  };
  const Case cases[] = {
      {0, 5, 24, 0, 0, 0},
      {1, 1, 1, 1, 4, 4},
      {33, 2, 1, 5, 8, 16},
      {3, 1, 2, 1, 4, 4},
      {7, 3, 4, 4, 4, 12},
      {9, 1, 4, 5, 8, 8},
      {5, 1, 8, 5, 8, 8},
      {3, 2, 24, 9, 12, 24},
      {3, 1, 48, 18, 20, 20},
      {2, 1, 64, 16, 16, 16},
      {4, 0, 24, 12, 12, 0},
      // The widest header at the deepest PNG pixel: fits a row, not 2^31 - 1 rows of it.
      {kWidestHeader, 1, 64, kWidestHeader * 8, kWidestHeader * 8, kWidestHeader * 8},
      {kWidestHeader, kWidestHeader, 64, kWidestHeader * 8, kWidestHeader * 8, kNone},
      {kWidestHeader, kWidestHeader, 1, 268435456, 268435456, std::int64_t{268435456} * kWidestHeader},
      // width * bits right at the 64-bit limit, and one pixel past it.
      {kMax / 8, 1, 8, kMax / 8, kMax / 8 + 1, kMax / 8 + 1},
      {kMax / 8 + 1, 1, 8, kNone, kNone, kNone},
      {kMax, 1, 1, kMax / 8 + 1, kMax / 8 + 1, kMax / 8 + 1},
      {kMax, 1, 2, kNone, kNone, kNone},
      // Rows fit, the image does not.
      {1, kMax / 4, 8, 1, 4, kMax / 4 * 4},
      {1, kMax / 4 + 1, 8, 1, 4, kNone},
      // Negative arguments give no size.
      {-1, 1, 8, kNone, kNone, kNone},
      {1, 1, -8, kNone, kNone, kNone},
      {1, -1, 8, 1, 4, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bits);
    EXPECT_EQ(PackedRowBytes(c.width, c.bits), c.packed);
    EXPECT_EQ(AlignedRowBytes(c.width, c.bits), c.aligned);
    EXPECT_EQ(AlignedImageBytes(c.width, c.height, c.bits), c.image);
  }
}

}  // namespace
}  // namespace talvo
