#pragma once
// Helpers of the encoder tests: encode a bitmap into memory, split a PNG file
// into chunks, inflate its image data and read the filter types, check it
// with pngcheck and decode it with libpng into 8-bit RGBA.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "png/PngFormat.h"
#include "png/write/PngWriteStream.h"
#include "support/TestSupport.h"

namespace talvo::test {

// Runs an encoder configured by setup over bitmap and returns the file bytes.
inline std::vector<std::uint8_t> Encode(TBitmap& bitmap, const std::function<void(TDUVOZAWriteStream&)>& setup = {}) {
  TDUVOZAWriteStream encoder;
  encoder.StampCurrentTime = false;
  if (setup) setup(encoder);
  TMemoryStream out;
  encoder.WriteToStream(bitmap, out);
  return out.TakeBytes();
}

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool crcOk = false;
};

// The chunks after the signature, in file order. An empty list when the
// signature is missing; a truncated last chunk ends the list.
inline std::vector<PngChunk> ParseChunks(const std::vector<std::uint8_t>& file) {
  std::vector<PngChunk> chunks;
  if (file.size() < 8 || std::memcmp(file.data(), png::kSignature.data(), 8) != 0) return chunks;
  std::size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const std::uint32_t length = png::LoadBE32(&file[pos]);
    if (pos + 12 + length > file.size()) break;
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
    const std::uint32_t stored = png::LoadBE32(&file[pos + 8 + length]);
    chunk.crcOk = crc32(0, &file[pos + 4], length + 4) == stored;
    chunks.push_back(std::move(chunk));
    pos += 12 + length;
  }
  return chunks;
}

inline std::vector<std::string> ChunkTypes(const std::vector<PngChunk>& chunks) {
  std::vector<std::string> types;
  for (const auto& c : chunks) types.push_back(c.type);
  return types;
}

inline const PngChunk* FindChunk(const std::vector<PngChunk>& chunks, const std::string& type) {
  for (const auto& c : chunks)
    if (c.type == type) return &c;
  return nullptr;
}

// The zlib stream of all IDAT chunks joined.
inline std::vector<std::uint8_t> JoinedIdat(const std::vector<PngChunk>& chunks) {
  std::vector<std::uint8_t> joined;
  for (const auto& c : chunks)
    if (c.type == "IDAT") joined.insert(joined.end(), c.data.begin(), c.data.end());
  return joined;
}

// Inflates a zlib stream; empty on any zlib error.
inline std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& compressed) {
  std::vector<std::uint8_t> out(1 << 16);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::size_t produced = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    if (produced == out.size()) out.resize(out.size() * 2);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    result = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return {};
  out.resize(produced);
  return out;
}

// True when a zlib stream holds nothing but stored deflate blocks: each starts
// on a byte with type 00, then LEN, NLEN and LEN bytes; the Adler-32 ends it.
inline bool OnlyStoredBlocks(const std::vector<std::uint8_t>& z) {
  std::size_t pos = 2;
  for (;;) {
    if (pos + 5 > z.size() || ((z[pos] >> 1) & 3) != 0) return false;
    const bool last = (z[pos] & 1) != 0;
    const unsigned length = z[pos + 1] | (z[pos + 2] << 8);
    const unsigned complement = z[pos + 3] | (z[pos + 4] << 8);
    if ((length ^ 0xFFFFu) != complement) return false;
    pos += 5 + length;
    if (last) return pos + 4 == z.size();
  }
}

// Filter-type bytes of every row, walking the inflated data with the row
// lengths of the header; empty when the data length does not match exactly.
inline std::vector<std::uint8_t> FilterTypes(const std::vector<PngChunk>& chunks) {
  const PngChunk* header = FindChunk(chunks, "IHDR");
  if (header == nullptr) return {};
  const auto width = static_cast<int>(png::LoadBE32(&header->data[0]));
  const auto height = static_cast<int>(png::LoadBE32(&header->data[4]));
  const int depth = header->data[8];
  const int channels = std::array<int, 7>{1, 0, 3, 1, 2, 0, 4}[header->data[9]];
  const bool interlaced = header->data[12] == 1;
  const std::vector<std::uint8_t> raw = Inflate(JoinedIdat(chunks));
  std::vector<png::Adam7Pass> passes = {png::Adam7Pass{0, 0, 1, 1}};
  if (interlaced) passes.assign(png::kAdam7.begin(), png::kAdam7.end());
  std::vector<std::uint8_t> types;
  std::size_t pos = 0;
  for (const auto& pass : passes) {
    const int w = png::Adam7PassSize(width, pass.xStart, pass.xStep);
    const int h = png::Adam7PassSize(height, pass.yStart, pass.yStep);
    if (w == 0) continue;
    const std::size_t rowLength = (static_cast<std::size_t>(w) * depth * channels + 7) / 8 + 1;
    for (int y = 0; y < h; ++y, pos += rowLength) {
      if (pos + rowLength > raw.size()) return {};
      types.push_back(raw[pos]);
    }
  }
  if (pos != raw.size()) return {};
  return types;
}

// pngcheck's verdict on a file: empty when it passes, else its output.
inline std::string PngcheckComplaint(const std::vector<std::uint8_t>& file) {
  const ScratchDir dir;
  const std::filesystem::path path = dir / "checked.png";
  WriteWholeFile(path, file);
  std::string output;
  if (FILE* pipe = ::popen(("pngcheck -q '" + path.string() + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    if (status != 0 && output.empty()) output = "pngcheck failed with status " + std::to_string(status);
    if (status == 0) output.clear();
  } else {
    output = "pngcheck could not be started";
  }
  return output;
}

struct DecodedPng {
  int width = 0;
  int height = 0;
  int colorType = -1;
  int bitDepth = 0;
  int interlace = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA, alpha 255 where the file has none
  std::string error;               // libpng's message when decoding failed
};

namespace detail {
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};
inline void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->pos + count > reader->size) png_error(png, "read past the end of the data");
  std::memcpy(out, reader->data + reader->pos, count);
  reader->pos += count;
}
inline void OnLibpngError(png_structp png, png_const_charp message) {
  static_cast<DecodedPng*>(png_get_error_ptr(png))->error = message;
  std::longjmp(png_jmpbuf(png), 1);
}
inline void OnLibpngWarning(png_structp, png_const_charp) {}
}  // namespace detail

// Decodes with libpng: palettes expanded to RGB, low grey depths scaled to
// 8 bits, grey copied to RGB, alpha added as 255 when absent; no gamma and no
// tRNS handling, so the samples are the file's own.
inline DecodedPng DecodeWithLibpng(const std::vector<std::uint8_t>& file) {
  DecodedPng out;
  detail::MemoryReader reader{file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, detail::OnLibpngError, detail::OnLibpngWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (out.error.empty()) out.error = "libpng failed";
    return out;
  }
  png_set_read_fn(png, &reader, detail::ReadFromMemory);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colorType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.interlace = png_get_interlace_type(png, info);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  rows.resize(static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y)
    rows[static_cast<std::size_t>(y)] = &out.rgba[static_cast<std::size_t>(y) * out.width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// A bitmap of the given format whose every row byte comes from a seeded generator.
inline std::unique_ptr<TBitmap> RandomBitmap(TPixelFormat format, int width, int height, unsigned seed) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int i = 0; i < bitmap->RowBytes(); ++i) row[i] = static_cast<std::uint8_t>(random());
  }
  return bitmap;
}

// An 8-bit grey-palette mask of the given size with seeded bytes.
inline std::unique_ptr<TBitmap> RandomMask(int width, int height, unsigned seed) {
  auto mask = RandomBitmap(TPixelFormat::pf8bit, width, height, seed);
  mask->SetPalette(DefaultPalette(8));
  return mask;
}

}  // namespace talvo::test
