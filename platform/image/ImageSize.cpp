#include "platform/image/ImageSize.h"

#include <limits>

namespace talvo {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// a * b for non-negative a and b, or no value when it passes 64 bits.
std::optional<std::int64_t> Product(std::int64_t a, std::int64_t b) {
  if (a < 0 || b < 0) return std::nullopt;
  if (b != 0 && a > kMax / b) return std::nullopt;
  return a * b;
}

// value / step rounded up, for non-negative value and positive step; cannot overflow.
std::int64_t CeilDiv(std::int64_t value, std::int64_t step) { return value / step + (value % step != 0 ? 1 : 0); }

}  // namespace

std::optional<std::int64_t> PackedRowBytes(std::int64_t width, std::int64_t bits) {
  const auto totalBits = Product(width, bits);
  if (!totalBits) return std::nullopt;
  return CeilDiv(*totalBits, 8);
}

std::optional<std::int64_t> AlignedRowBytes(std::int64_t width, std::int64_t bits) {
  const auto packed = PackedRowBytes(width, bits);
  if (!packed) return std::nullopt;
  // packed is at most kMax / 8, so rounding up to 4 stays in range.
  return CeilDiv(*packed, 4) * 4;
}

std::optional<std::int64_t> AlignedImageBytes(std::int64_t width, std::int64_t height, std::int64_t bits) {
  const auto row = AlignedRowBytes(width, bits);
  if (!row) return std::nullopt;
  return Product(*row, height);
}

}  // namespace talvo
