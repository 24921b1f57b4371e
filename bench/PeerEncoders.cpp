/*
 * DecodeRaw reads one PNG with libpng into a RawImage of unpadded rows, palette and palette alpha,
 * and also stores a copy of the rows with a zero filter byte before each. The encoders then
 * compress that same image. libpng writes with None or with all filters, stb_image_write and
 * lodepng take only 8-bit non-palette images and return 0 otherwise, and DeflateRows compresses
 * the prefixed rows with plain zlib as the floor. Every encoder returns the size of its output and
 * keeps the output only for the call.
 */
#include "bench/PeerEncoders.h"

#include <lodepng.h>
#include <png.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "bench/LibpngMemoryIo.h"

namespace talvo::bench {
namespace {

// The zlib level that both libpng and DeflateRows use, so the two compress alike.
constexpr int kLevel = 6;

// Samples per pixel from the PNG colour type: 2 (RGB) gives 3, 4 (grey+alpha) gives 2, 6 (RGBA)
// gives 4, and grey or any other value gives 1.
int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

}  // namespace

RawImage DecodeRaw(const std::vector<std::uint8_t>& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{bytes.data(), bytes.size()};
  RawImage image;
  // libpng longjmps here on a read error; the structures are freed and an exception is thrown
  // instead.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng cannot read our output");
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  // This is called whatever the file's interlacing, so Adam7 input also comes out as plain full
  // rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.bitDepth = png_get_bit_depth(png, info);
  image.colorType = png_get_color_type(png, info);
  image.rowBytes = png_get_rowbytes(png, info);
  image.pixels.resize(image.rowBytes * static_cast<std::size_t>(image.height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * image.rowBytes;
  png_read_image(png, rows.data());
  png_colorp palette = nullptr;
  int count = 0;
  // Palette entries are flattened into R, G, B triples; tRNS is read only for palette images, so
  // grey or RGB transparency is not carried over.
  if (png_get_PLTE(png, info, &palette, &count) != 0)
    for (int i = 0; i < count; ++i)
      image.paletteRGB.insert(image.paletteRGB.end(), {palette[i].red, palette[i].green, palette[i].blue});
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  if (image.colorType == PNG_COLOR_TYPE_PALETTE && png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0)
    image.paletteAlpha.assign(alpha, alpha + alphaCount);
  png_destroy_read_struct(&png, &info, nullptr);
  // Each row gets one extra leading byte: with rowBytes 300 and height 2 this is 602 bytes, with
  // the zeros at offsets 0 and 301.
  image.noneRows.resize((image.rowBytes + 1) * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    std::uint8_t* row = image.noneRows.data() + y * (image.rowBytes + 1);
    row[0] = 0;
    std::memcpy(row + 1, rows[y], image.rowBytes);
  }
  return image;
}

std::size_t EncodeWithLibpng(const RawImage& image, PeerFilters filters) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(image.pixels.data() + y * image.rowBytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng cannot write");
  }
  // Output is collected in out through the helper callbacks, so the returned size is the whole
  // encoded file.
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), image.bitDepth,
               image.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!image.paletteRGB.empty()) {
    std::vector<png_color> palette(image.paletteRGB.size() / 3);
    for (std::size_t i = 0; i < palette.size(); ++i)
      palette[i] = {image.paletteRGB[3 * i], image.paletteRGB[3 * i + 1], image.paletteRGB[3 * i + 2]};
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (!image.paletteAlpha.empty())
    png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
  png_set_compression_level(png, kLevel);
  // PNG_ALL_FILTERS lets libpng choose a filter for each row; None writes every row unfiltered.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters == PeerFilters::None ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

bool StbCanEncode(const RawImage& image) { return image.bitDepth == 8 && image.colorType != PNG_COLOR_TYPE_PALETTE; }

std::size_t EncodeWithStb(const RawImage& image) {
  if (!StbCanEncode(image)) return 0;
  std::vector<std::uint8_t> out;
  // stb_image_write may call this several times; each call appends its chunk of output to the
  // vector passed as context.
  const auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(context)->insert(static_cast<std::vector<std::uint8_t>*>(context)->end(),
                                                             bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(append, &out, image.width, image.height, Channels(image.colorType), image.pixels.data(),
                              static_cast<int>(image.rowBytes)))
    throw std::runtime_error("stb_image_write failed");
  return out.size();
}

std::size_t EncodeWithLodepng(const RawImage& image) {
  // lodepng is gated by the same 8-bit, non-palette check, which is why bit depth 8 is passed
  // below and colorType maps onto LodePNGColorType unchanged.
  if (!StbCanEncode(image)) return 0;
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  const unsigned error =
      lodepng_encode_memory(&bytes, &length, image.pixels.data(), static_cast<unsigned>(image.width),
                            static_cast<unsigned>(image.height), static_cast<LodePNGColorType>(image.colorType), 8);
  // The encoded buffer is freed at once; only its length is reported.
  std::free(bytes);
  if (error) throw std::runtime_error("lodepng cannot write");
  return length;
}

std::size_t DeflateRows(const RawImage& image) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // deflateBound gives the worst-case output size for this input, so a single Z_FINISH call can
  // finish. windowBits 15 and memLevel 8 are zlib's defaults and give a zlib-wrapped stream as PNG
  // stores it.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(image.noneRows.size())));
  z.next_in = const_cast<Bytef*>(image.noneRows.data());
  z.avail_in = static_cast<uInt>(image.noneRows.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  const std::size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return written;
}

}  // namespace talvo::bench
