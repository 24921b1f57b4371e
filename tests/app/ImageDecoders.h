#pragma once
// Independent decoders for what the pipeline writes: libjpeg, and libpng
// through the shared decoder.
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
// clang-format on

#include "platform/image/Color.h"
#include "support/png/LibpngDecoder.h"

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

// libpng's reading of a PNG file as RGB; throws std::runtime_error with
// libpng's message when it cannot decode the file.
inline DecodedImage DecodePng(const std::vector<std::uint8_t>& bytes) {
  const DecodedPng png = DecodeWithLibpng(bytes);
  if (!png.error.empty()) throw std::runtime_error("libpng: " + png.error);
  DecodedImage out;
  out.width = png.width;
  out.height = png.height;
  for (std::size_t i = 0; i < png.rgba.size(); i += 4) out.rgb.insert(out.rgb.end(), &png.rgba[i], &png.rgba[i] + 3);
  return out;
}

}  // namespace talvo::test
