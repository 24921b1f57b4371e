#pragma once
// The zero-filled byte block behind a bitmap's pixels. Large blocks come
// straight from the system as fresh zero pages (no fill pass) and are marked
// for huge pages, so that the first write through a large picture, such as a
// file being read into it, does not pay for a page fault every 4 KiB.
#include <cstddef>
#include <cstdint>

namespace talvo {

class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  // Raises std::bad_alloc when the memory cannot be had.
  explicit TPixelBuffer(std::size_t size);
  TPixelBuffer(const TPixelBuffer& other);
  TPixelBuffer& operator=(const TPixelBuffer& other);
  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  ~TPixelBuffer();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release() noexcept;
  void Swap(TPixelBuffer& other) noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace talvo
