#pragma once
// Independent decoders for what the pipeline writes: libjpeg and libpng.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
// clang-format off
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include "platform/Color.h"

namespace talvo::test {

// Decoded pixels as RGB triples, row by row from the top.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  TColor At(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return RGBColor(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

struct DecodedJpeg : DecodedImage {
  int components = 0;
  bool progressive = false;
  bool jfif = false;
  int lumaQuantDc = 0;  // first entry of the luminance quantisation table
};

namespace detail {
struct JpegErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
inline void JumpOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1); }

// The setjmp calls live only in these two functions; the caller owns every
// C++ object, so a jump leaves no destructor behind.
inline bool StartJpeg(const std::vector<std::uint8_t>& bytes, DecodedJpeg& out, jpeg_decompress_struct& cinfo,
                      JpegErrorJump& error) {
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JumpOnError;
  if (setjmp(error.jump) != 0) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  out.components = cinfo.num_components;
  out.progressive = cinfo.progressive_mode;
  out.jfif = cinfo.saw_JFIF_marker;
  out.lumaQuantDc = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : -1;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  return true;
}

inline bool ReadJpegRows(DecodedJpeg& out, jpeg_decompress_struct& cinfo, JpegErrorJump& error) {
  if (setjmp(error.jump) != 0) return false;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}
}  // namespace detail

inline DecodedJpeg DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
  DecodedJpeg out;
  jpeg_decompress_struct cinfo{};
  detail::JpegErrorJump error{};
  bool ok = detail::StartJpeg(bytes, out, cinfo, error);
  if (ok) {
    out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    ok = detail::ReadJpegRows(out, cinfo, error);
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) throw std::runtime_error("libjpeg could not decode the file");
  return out;
}

inline DecodedImage DecodePng(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  image.format = PNG_FORMAT_RGB;
  DecodedImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  return out;
}

}  // namespace talvo::test
