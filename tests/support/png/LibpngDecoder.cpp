/*
 * Decodes PNG bytes in memory with libpng in two views that share one read loop: the file's own
 * samples, which throw on failure, and 8-bit RGBA, which records failure in its result. The loop
 * reads through a MemoryReader cursor, lets a caller lambda copy the header before the transforms
 * are set, then reads every row. OnLibpngError stores libpng's message in the string registered as
 * the error pointer and jumps back to the loop's setjmp.
 */
#include "support/png/LibpngDecoder.h"

#include <csetjmp>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace talvo::test {
namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // A request beyond the data raises a libpng error instead of reading past the buffer, so a
  // truncated file fails with this message.
  if (reader->pos + count > reader->size) png_error(png, "read past the end of the data");
  std::memcpy(out, reader->data + reader->pos, count);
  reader->pos += count;
}

void OnLibpngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // Control returns to the setjmp in ReadWithLibpng with value 1, because libpng requires its
  // error handlers not to return.
  std::longjmp(png_jmpbuf(png), 1);
}

void OnLibpngWarning(png_structp, png_const_charp) {}

enum class Crcs { kChecked, kIgnored };

// The one libpng read loop of both views. inspect sees what libpng read up to
// the image data, then transform sets the transforms; the rows land in rows.
// Returns libpng's message, or "" on success. Every C++ object lives outside
// the setjmp frame, so a jump leaves no destructor behind.
std::string ReadWithLibpng(const std::vector<std::uint8_t>& file, Crcs crcs,
                           const std::function<void(png_structp, png_infop)>& inspect,
                           const std::function<void(png_structp)>& transform,
                           std::vector<std::vector<std::uint8_t>>& rows) {
  std::string error;
  MemoryReader reader{file.data(), file.size(), 0};
  std::vector<png_bytep> rowPointers;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnLibpngError, OnLibpngWarning);
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero only after OnLibpngError jumps here; the structs are freed and a
  // message is always returned, so an empty one cannot pass for success.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) error = "libpng failed";
    return error;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  // Bad CRCs on critical and ancillary chunks are ignored, and the chunk data is used anyway.
  if (crcs == Crcs::kIgnored) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  inspect(png, info);
  transform(png);
  png_set_interlace_handling(png);
  // Makes rowbytes reflect the transforms: a 10-pixel 16-bit RGB row is 60 bytes in the file, 30
  // after strip_16, and 40 once a filler alpha is added.
  png_read_update_info(png, info);
  const auto height = png_get_image_height(png, info);
  // The rows are sized before rowPointers takes their addresses and are not resized afterwards, so
  // the pointers stay valid.
  rows.assign(height, std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
  for (auto& row : rows) rowPointers.push_back(row.data());
  png_read_image(png, rowPointers.data());
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return error;
}

}  // namespace

LibpngSamples ReadSamplesWithLibpng(const std::vector<std::uint8_t>& file) {
  LibpngSamples out;
  const auto header = [&out](png_structp png, png_infop info) {
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colorType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.interlace = png_get_interlace_type(png, info);
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (png_get_PLTE(png, info, &palette, &paletteCount)) out.palette.assign(palette, palette + paletteCount);
    png_bytep trans = nullptr;
    int transCount = 0;
    png_color_16p transColor = nullptr;
    // For palette images tRNS gives one alpha per palette entry; for the other colour types it
    // gives one fully transparent colour.
    if (png_get_tRNS(png, info, &trans, &transCount, &transColor)) {
      if (out.colorType == PNG_COLOR_TYPE_PALETTE) {
        out.paletteAlpha.assign(trans, trans + transCount);
      } else if (transColor) {
        out.hasTransColor = true;
        out.transColor = *transColor;
      }
    }
  };
  const auto transform = [](png_structp png) {
    // strip_16 keeps each 16-bit sample's high byte; packing gives 1, 2 and 4-bit samples one byte
    // each without scaling, so palette indices stay indices.
    png_set_strip_16(png);
    png_set_packing(png);
  };
  const std::string error = ReadWithLibpng(file, Crcs::kIgnored, header, transform, out.rows);
  if (!error.empty()) throw std::runtime_error("libpng: " + error);
  return out;
}

TColor DecodedPng::At(int x, int y) const {
  // Pixels are 4 bytes each, row-major: x 1, y 2 in a 3-wide image gives byte (2*3+1)*4 = 28. at()
  // throws out_of_range past the buffer.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return RGBColor(rgba.at(i), rgba.at(i + 1), rgba.at(i + 2));
}

DecodedPng DecodeWithLibpng(const std::vector<std::uint8_t>& file) {
  DecodedPng out;
  std::vector<std::vector<std::uint8_t>> rows;
  const auto header = [&out](png_structp png, png_infop info) {
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colorType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.interlace = png_get_interlace_type(png, info);
  };
  const auto transform = [](png_structp png) {
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  };
  // Here CRCs are checked, unlike in the samples view, so a corrupt chunk leaves a message in
  // error and rgba empty.
  out.error = ReadWithLibpng(file, Crcs::kChecked, header, transform, rows);
  if (!out.error.empty()) return out;
  for (const auto& row : rows) out.rgba.insert(out.rgba.end(), row.begin(), row.end());
  return out;
}

}  // namespace talvo::test
