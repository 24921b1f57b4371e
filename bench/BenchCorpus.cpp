/*
 * Loads the benchmark's PNG files into memory. LoadCorpus lists a folder's *.png files and sorts
 * them. Parse reads each file's header fields, joins its IDAT chunk contents and inflates them
 * only to count their size, then works out the unpadded pixel byte count. Any failure throws
 * std::runtime_error, so one bad file stops the whole load.
 */
#include "bench/BenchCorpus.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/image/ImageSize.h"

namespace talvo::bench {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Samples per pixel by PNG colour type: 1 for grey and palette, 2 for grey with alpha, 3 for RGB,
// and 4 for any other value, including RGBA's 6.
int Channels(int colorType) {
  switch (colorType) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    default:
      return 4;
  }
}

// Inflates into a reused 1 MiB buffer, counting the output without keeping it. The stream must end
// with Z_STREAM_END, so truncated or corrupt data throws.
std::size_t InflatedSize(const std::vector<std::uint8_t>& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit failed");
  std::vector<std::uint8_t> out(1 << 20);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  std::size_t total = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    result = inflate(&z, Z_NO_FLUSH);
    total += out.size() - z.avail_out;
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("image data does not inflate");
  return total;
}

CorpusFile Parse(std::string name, std::vector<std::uint8_t> bytes) {
  CorpusFile file;
  file.name = std::move(name);
  if (bytes.size() < 33 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G')
    throw std::runtime_error(file.name + " is not a PNG file");
  // The IHDR fields start at byte 16, after the 8 signature bytes and the chunk's 4-byte length
  // and 4-byte type. Width and height are big-endian; bit depth is at +8, colour type at +9 and
  // interlace at +12.
  const std::uint8_t* header = bytes.data() + 16;
  file.width = static_cast<int>(BigEndian32(header));
  file.height = static_cast<int>(BigEndian32(header + 4));
  file.bitDepth = header[8];
  file.colorType = header[9];
  file.interlaced = header[12] != 0;
  // Each chunk takes 12 bytes beyond its data: length, type and CRC.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = BigEndian32(bytes.data() + at);
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IDAT"))
      file.imageData.insert(file.imageData.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
    at += 12 + length;
  }
  file.filteredBytes = InflatedSize(file.imageData);
  // Row bytes come from bits per pixel: 8-bit RGB at width 100 is 24 bits × 100, or 300 bytes. An
  // empty result is reported as too large.
  const auto rowBytes = PackedRowBytes(file.width, std::int64_t{Channels(file.colorType)} * file.bitDepth);
  if (!rowBytes) throw std::runtime_error("image too large");
  file.pixelBytes = static_cast<std::size_t>(*rowBytes) * static_cast<std::size_t>(file.height);
  file.bytes = std::move(bytes);
  return file;
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<CorpusFile> LoadCorpus(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".png") paths.push_back(entry.path());
  // Sorting fixes the order across runs, since directory_iterator gives none.
  std::ranges::sort(paths);
  std::vector<CorpusFile> corpus;
  for (const auto& path : paths) corpus.push_back(Parse(path.stem().string(), ReadFileBytes(path.string())));
  return corpus;
}

}  // namespace talvo::bench
