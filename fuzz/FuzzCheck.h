#pragma once
// Helpers shared by the fuzz targets: a property check that aborts (so the
// fuzzer and the replay program both report it as a fault), and a reader that
// takes typed values from the front of a fuzzer's input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace talvo::fuzz {

inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

// Hands out the input's bytes in order; once they run out every value is 0,
// so any input, however short, describes one complete case.
class InputReader {
 public:
  explicit InputReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint8_t Byte() { return offset_ < data_.size() ? data_[offset_++] : 0; }
  // A value in [low, high], taken from one byte.
  int Range(int low, int high) { return low + Byte() % (high - low + 1); }
  bool Flag() { return (Byte() & 1) != 0; }
  // The next byte of the stream of pixel bytes; repeats the input's tail
  // pattern when it runs out so large pictures are not all zero.
  std::uint8_t PixelByte() {
    if (offset_ < data_.size()) return data_[offset_++];
    return static_cast<std::uint8_t>(++filler_ * 167u);
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t offset_ = 0;
  std::uint32_t filler_ = 0;
};

}  // namespace talvo::fuzz
