#include "platform/PixelBuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace talvo {
namespace {

// Below this a block comes from the heap; above it, from fresh pages.
constexpr std::size_t kMappedThreshold = std::size_t{2} << 20;

std::shared_ptr<std::uint8_t> AllocateZeroed(std::size_t size) {
#if defined(__linux__)
  if (size >= kMappedThreshold) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only: failure changes nothing
    // Should the owner's count not be had, the deleter still releases the block.
    return std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t*>(block),
                                         [size](std::uint8_t* p) { ::munmap(p, size); });
  }
#endif
  auto* bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (bytes == nullptr) throw std::bad_alloc();
  return std::shared_ptr<std::uint8_t>(bytes, [](std::uint8_t* p) { std::free(p); });
}

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size) : size_(size) {
  if (size != 0) block_ = AllocateZeroed(size);
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  block_ = std::move(other.block_);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

std::uint8_t* TPixelBuffer::data() {
  if (!block_) return nullptr;
  if (block_.use_count() > 1) {
    TPixelBuffer own(size_);
    std::memcpy(own.block_.get(), block_.get(), size_);
    block_ = std::move(own.block_);
  } else {
    // The count was read without ordering; the last other owner's reads of
    // the block must be over before this owner writes to it.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return block_.get();
}

bool TPixelBuffer::SharesWith(const TPixelBuffer& other) const { return block_ != nullptr && block_ == other.block_; }

}  // namespace talvo
