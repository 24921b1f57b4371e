/*
 * Builds PNG files in memory. The constructor writes the signature, Chunk appends length, type,
 * data and a zlib CRC, and Header, ImageData and End are chunks of fixed type built on it. Decode
 * and DecodeMessage load the bytes through TDUVOZA.
 */
#include "support/png/PngBuilder.h"

#include <zlib.h>

namespace talvo::test {
namespace {

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

Bytes BE32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

PngBuilder::PngBuilder() { bytes.assign(png::kSignature.begin(), png::kSignature.end()); }

PngBuilder& PngBuilder::Chunk(const std::string& type, const Bytes& data) {
  Bytes body(type.begin(), type.end());
  Append(body, data);
  Append(bytes, BE32(static_cast<std::uint32_t>(data.size())));
  Append(bytes, body);
  // The CRC covers the type and the data, not the length field.
  Append(bytes, BE32(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())))));
  return *this;
}

// The parameters come in a different order from IHDR's bytes, which are depth, colour type,
// compression, filter, interlace.
PngBuilder& PngBuilder::Header(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace,
                               int compression, int filter) {
  Bytes data = BE32(width);
  Append(data, BE32(height));
  data.insert(data.end(), {std::uint8_t(depth), std::uint8_t(colorType), std::uint8_t(compression),
                           std::uint8_t(filter), std::uint8_t(interlace)});
  return Chunk("IHDR", data);
}

// cuts are ascending offsets into the deflated stream: 100 bytes cut at {10, 40} give IDATs of 10,
// 30 and 60 bytes.
PngBuilder& PngBuilder::ImageData(const Bytes& raw, const std::vector<std::size_t>& cuts) {
  const Bytes z = Deflate(raw);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    Chunk("IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(from), z.begin() + static_cast<std::ptrdiff_t>(cut)));
    from = cut;
  }
  return Chunk("IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(from), z.end()));
}

Bytes RawRows(const std::vector<Bytes>& rows) {
  Bytes raw;
  for (const auto& row : rows) {
    raw.push_back(0);
    Append(raw, row);
  }
  return raw;
}

void Decode(const Bytes& file, TDUVOZA& picture) {
  TMemoryStream stream(file);
  picture.LoadFromStream(stream);
}

std::string DecodeMessage(const Bytes& file) {
  TDUVOZA picture;
  try {
    Decode(file, picture);
  } catch (const EDUVOZA& e) {
    return e.Message();
  }
  return "";
}

}  // namespace talvo::test
