#include "platform/PixelBuffer.h"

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

}  // namespace

TPixelBuffer::TPixelBuffer(std::size_t size) : size_(size) {
  if (size == 0) return;
#if defined(__linux__)
  if (size >= kMappedThreshold) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only: failure changes nothing
    data_ = static_cast<std::uint8_t*>(block);
    mapped_ = true;
    return;
  }
#endif
  data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (data_ == nullptr) throw std::bad_alloc();
}

TPixelBuffer::TPixelBuffer(const TPixelBuffer& other) : TPixelBuffer(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_);
}

TPixelBuffer& TPixelBuffer::operator=(const TPixelBuffer& other) {
  if (this != &other) {
    TPixelBuffer copy(other);
    Swap(copy);
  }
  return *this;
}

TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept { Swap(other); }

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept {
  TPixelBuffer taken(std::move(other));
  Swap(taken);
  return *this;
}

TPixelBuffer::~TPixelBuffer() { Release(); }

void TPixelBuffer::Release() noexcept {
  if (data_ == nullptr) return;
#if defined(__linux__)
  if (mapped_) {
    ::munmap(data_, size_);
    data_ = nullptr;
    return;
  }
#endif
  std::free(data_);
  data_ = nullptr;
}

void TPixelBuffer::Swap(TPixelBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(mapped_, other.mapped_);
}

}  // namespace talvo
