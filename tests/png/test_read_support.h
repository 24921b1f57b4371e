#pragma once
// Helpers of the decoder tests: PNG files built chunk by chunk in memory (real
// zlib for the image data and the CRCs), and decoding them through TDUVOZA.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "png/PngError.h"
#include "png/PngFormat.h"
#include "png/PngPicture.h"

namespace talvo::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Deflate(const Bytes& raw, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

inline Bytes BE32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// A PNG file assembled chunk by chunk. Chunk() writes a correct CRC.
class PngBuilder {
 public:
  PngBuilder() { bytes.assign(png::kSignature.begin(), png::kSignature.end()); }

  PngBuilder& Chunk(const std::string& type, const Bytes& data) {
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    Append(BE32(static_cast<std::uint32_t>(data.size())));
    Append(body);
    Append(BE32(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())))));
    return *this;
  }
  PngBuilder& Header(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0,
                     int compression = 0, int filter = 0) {
    Bytes data = BE32(width);
    Append(data, BE32(height));
    data.insert(data.end(), {std::uint8_t(depth), std::uint8_t(colorType), std::uint8_t(compression),
                             std::uint8_t(filter), std::uint8_t(interlace)});
    return Chunk("IHDR", data);
  }
  // The image data deflated and cut into chunks at the given offsets.
  PngBuilder& ImageData(const Bytes& raw, const std::vector<std::size_t>& cuts = {}) {
    const Bytes z = Deflate(raw);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      Chunk("IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(from), z.begin() + static_cast<std::ptrdiff_t>(cut)));
      from = cut;
    }
    return Chunk("IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(from), z.end()));
  }
  PngBuilder& End() { return Chunk("IEND", {}); }

  Bytes bytes;

 private:
  void Append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  static void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
};

// Unfiltered rows (filter type 0 before each) of packed row data.
inline Bytes RawRows(const std::vector<Bytes>& rows) {
  Bytes raw;
  for (const auto& row : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  return raw;
}

inline void Decode(const Bytes& file, TDUVOZA& picture) {
  TMemoryStream stream(file);
  picture.LoadFromStream(stream);
}

// The message the load ends with, or "" when it succeeds.
inline std::string DecodeMessage(const Bytes& file) {
  TDUVOZA picture;
  try {
    Decode(file, picture);
  } catch (const EDUVOZA& e) {
    return e.Message();
  }
  return "";
}

}  // namespace talvo::test
