/*
 * Takes PNG files apart with zlib alone. ParseChunks walks the chunks after the signature,
 * JoinedIdat and Inflate rebuild the filtered image data, and FilterTypes walks that data with the
 * row lengths IHDR implies. Deflate and OnlyStoredBlocks produce or inspect zlib streams for
 * tests.
 */
#include "support/png/PngChunks.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "png/PngFormat.h"

namespace talvo::test {

std::vector<PngChunk> ParseChunks(const std::vector<std::uint8_t>& file) {
  std::vector<PngChunk> chunks;
  if (file.size() < 8 || std::memcmp(file.data(), png::kSignature.data(), 8) != 0) return chunks;
  std::size_t pos = 8;
  // The 12 bytes are length, type and CRC around the data; a chunk whose data would run past the
  // file ends the walk.
  while (pos + 12 <= file.size()) {
    const std::uint32_t length = png::LoadBE32(&file[pos]);
    if (pos + 12 + length > file.size()) break;
    PngChunk chunk;
    chunk.offset = pos;
    chunk.type.assign(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    chunk.data.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
    const std::uint32_t stored = png::LoadBE32(&file[pos + 8 + length]);
    // The CRC is over the type and the data, length + 4 bytes starting at the type.
    chunk.crcOk = crc32(0, &file[pos + 4], length + 4) == stored;
    chunks.push_back(std::move(chunk));
    pos += 12 + length;
  }
  return chunks;
}

std::vector<std::string> ChunkTypes(const std::vector<PngChunk>& chunks) {
  std::vector<std::string> types;
  for (const auto& c : chunks) types.push_back(c.type);
  return types;
}

const PngChunk* FindChunk(const std::vector<PngChunk>& chunks, const std::string& type) {
  for (const auto& c : chunks)
    if (c.type == type) return &c;
  return nullptr;
}

const PngChunk& ChunkOf(const std::vector<PngChunk>& chunks, const std::string& type) {
  const PngChunk* chunk = FindChunk(chunks, type);
  if (chunk == nullptr) throw std::runtime_error("the file has no " + type + " chunk");
  return *chunk;
}

std::vector<std::uint8_t> JoinedIdat(const std::vector<PngChunk>& chunks) {
  std::vector<std::uint8_t> joined;
  for (const auto& c : chunks)
    if (c.type == "IDAT") joined.insert(joined.end(), c.data.begin(), c.data.end());
  return joined;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level) {
  // compressBound is the largest size compress2 can need; size is then updated to the bytes
  // actually written.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& compressed) {
  std::vector<std::uint8_t> out(1 << 16);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::size_t produced = 0;
  int result = Z_OK;
  // Output starts at 64 KiB and doubles when full. The loop ends on any result but Z_OK, and only
  // Z_STREAM_END counts as success, so truncated input returns empty.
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

// Each stored block starts on a byte with type 00, then LEN, NLEN and LEN
// bytes; the Adler-32 ends the stream.
bool OnlyStoredBlocks(const std::vector<std::uint8_t>& z) {
  // Skips the two-byte zlib header; one empty final block gives the shortest accepted stream, 2 +
  // 5 + 4 = 11 bytes.
  std::size_t pos = 2;
  for (;;) {
    // Bits 1 and 2 of a block's first byte are BTYPE, which is 00 for stored; bit 0 marks the last
    // block.
    if (pos + 5 > z.size() || ((z[pos] >> 1) & 3) != 0) return false;
    const bool last = (z[pos] & 1) != 0;
    const unsigned length = z[pos + 1] | (z[pos + 2] << 8);
    const unsigned complement = z[pos + 3] | (z[pos + 4] << 8);
    // NLEN must be the ones' complement of LEN, and both are little-endian.
    if ((length ^ 0xFFFFu) != complement) return false;
    pos += 5 + length;
    if (last) return pos + 4 == z.size();
  }
}

std::vector<std::uint8_t> FilterTypes(const std::vector<PngChunk>& chunks) {
  const PngChunk* header = FindChunk(chunks, "IHDR");
  if (header == nullptr || header->data.size() < 13) return {};
  const auto width = static_cast<int>(png::LoadBE32(&header->data[0]));
  const auto height = static_cast<int>(png::LoadBE32(&header->data[4]));
  const int depth = header->data[8];
  // Samples per pixel by colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4. Types 1
  // and 5 give 0, and at() throws above 6.
  const int channels = std::array<int, 7>{1, 0, 3, 1, 2, 0, 4}.at(header->data[9]);
  const bool interlaced = header->data[12] == 1;
  const std::vector<std::uint8_t> raw = Inflate(JoinedIdat(chunks));
  std::vector<png::Adam7Pass> passes = {png::Adam7Pass{0, 0, 1, 1}};
  if (interlaced) passes.assign(png::kAdam7.begin(), png::kAdam7.end());
  std::vector<std::uint8_t> types;
  std::size_t pos = 0;
  for (const auto& pass : passes) {
    const int w = png::Adam7PassSize(width, pass.XStart, pass.XStep);
    const int h = png::Adam7PassSize(height, pass.YStart, pass.YStep);
    // A pass with no columns has no rows in the data, not even filter bytes.
    if (w == 0) continue;
    // The packed bytes are rounded up, then the filter byte is added: 5 one-bit grey pixels give
    // (5+7)/8 + 1 = 2.
    const std::size_t rowLength = (static_cast<std::size_t>(w) * depth * channels + 7) / 8 + 1;
    for (int y = 0; y < h; ++y, pos += rowLength) {
      if (pos + rowLength > raw.size()) return {};
      types.push_back(raw[pos]);
    }
  }
  if (pos != raw.size()) return {};
  return types;
}

}  // namespace talvo::test
