/*
 * Each function decodes one corpus file fully from its in-memory bytes with one peer library, or,
 * for the floor, only inflates its image data with zlib. It returns one byte from the middle of
 * the result so the work has an observable use. No state is kept between calls. Each call releases
 * what it or the library allocated before returning or throwing, and a library failure becomes a
 * std::runtime_error naming the file.
 */
#include "bench/PeerDecoders.h"

#include <lodepng.h>
#include <png.h>
#include <spng.h>
#include <stb_image.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/LibpngMemoryIo.h"

namespace talvo::bench {
namespace {

// Lets std::unique_ptr release the buffers that stb_image and lodepng allocate with malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::uint8_t DecodeWithLibpng(const CorpusFile& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{file.bytes.data(), file.bytes.size()};
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  // libpng reports errors by longjmp back here; the handler frees the read structures and turns
  // the error into an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng failed on " + file.name);
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  // For interlaced files libpng assembles the passes into full rows, so the buffer below holds the
  // final image either way.
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels[pixels.size() / 2];
}

std::uint8_t DecodeWithSpng(const CorpusFile& file) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_set_png_buffer(ctx.get(), file.bytes.data(), file.bytes.size());
  std::size_t size = 0;
  // SPNG_FMT_PNG keeps the file's own pixel format, so the size is what the file's own layout
  // needs.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size) != 0) throw std::runtime_error("spng size");
  std::vector<std::uint8_t> pixels(size);
  if (spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_PNG, 0) != 0)
    throw std::runtime_error("spng failed on " + file.name);
  return pixels[size / 2];
}

std::uint8_t DecodeWithStb(const CorpusFile& file) {
  int w = 0, h = 0, n = 0;
  const auto length = static_cast<int>(file.bytes.size());
  // Passing 0 desired channels keeps the file's channel count, which stb reports in n; the 16-bit
  // result is viewed as bytes.
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels(
      file.bitDepth == 16
          ? reinterpret_cast<std::uint8_t*>(stbi_load_16_from_memory(file.bytes.data(), length, &w, &h, &n, 0))
          : stbi_load_from_memory(file.bytes.data(), length, &w, &h, &n, 0));
  if (!pixels) throw std::runtime_error("stb_image failed on " + file.name);
  return pixels.get()[static_cast<std::size_t>(w) * h * n / 2];
}

std::uint8_t DecodeWithLodepng(const CorpusFile& file) {
  unsigned char* raw = nullptr;
  unsigned w = 0, h = 0;
  const unsigned error =
      lodepng_decode_memory(&raw, &w, &h, file.bytes.data(), file.bytes.size(),
                            static_cast<LodePNGColorType>(file.colorType), static_cast<unsigned>(file.bitDepth));
  // The buffer is taken into the unique_ptr before the error check, so it is freed on both paths.
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels(raw);
  if (error) throw std::runtime_error("lodepng failed on " + file.name);
  return pixels.get()[file.pixelBytes / 2];
}

std::uint8_t InflateImageData(const CorpusFile& file) {
  // The output is sized to the file's filtered byte count, so one Z_FINISH call must end the
  // stream inside it; any other result throws.
  std::vector<std::uint8_t> out(file.filteredBytes);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit");
  z.next_in = const_cast<Bytef*>(file.imageData.data());
  z.avail_in = static_cast<uInt>(file.imageData.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("inflate failed on " + file.name);
  return out[out.size() / 2];
}

}  // namespace talvo::bench
