#pragma once
// The zero-filled byte block behind a bitmap's pixels. Large blocks come
// straight from the system as fresh zero pages (no fill pass) and are marked
// for huge pages, so that the first write through a large picture, such as a
// file being read into it, does not pay for a page fault every 4 KiB.
//
// Copies share one block until one of them asks for writable bytes: the
// non-const data() gives the caller a block of its own first (copying the
// bytes when another buffer still shares them), the const data() never
// copies. A writable pointer is therefore good for writing only until the
// buffer is next copied; fetch it again after a copy. Buffers that share a
// block may be read, copied and destroyed on different threads; one buffer
// object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace talvo {

class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  // Raises std::bad_alloc when the memory cannot be had.
  explicit TPixelBuffer(std::size_t size);
  // Shares other's block; nothing is allocated.
  TPixelBuffer(const TPixelBuffer& other) = default;
  TPixelBuffer& operator=(const TPixelBuffer& other) = default;
  TPixelBuffer(TPixelBuffer&& other) noexcept;
  TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;
  ~TPixelBuffer() = default;

  // Writable bytes of a block this buffer alone holds; may raise
  // std::bad_alloc when the shared bytes must be copied first.
  std::uint8_t* data();
  const std::uint8_t* data() const { return block_.get(); }
  std::size_t size() const { return size_; }

  // Whether both buffers read the same bytes (an empty buffer shares nothing).
  bool SharesWith(const TPixelBuffer& other) const;

 private:
  std::shared_ptr<std::uint8_t> block_;
  std::size_t size_ = 0;
};

}  // namespace talvo
