#pragma once
// libpng reading from and writing to memory, for the peer measurements.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace talvo::bench {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

// A png_rw_ptr over a MemoryReader set with png_set_read_fn.
inline void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->at + count > reader->size) png_error(png, "read past the end");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

// A png_rw_ptr over a std::vector<std::uint8_t> set with png_set_write_fn.
inline void AppendToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

inline void NoFlush(png_structp) {}

}  // namespace talvo::bench
