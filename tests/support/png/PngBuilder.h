#pragma once
// PNG files built chunk by chunk in memory (real zlib for the image data and
// the CRCs), and decoding them through TDUVOZA. Brings the chunk walker and
// zlib helpers along.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/Stream.h"
#include "png/PngError.h"
#include "png/PngFormat.h"
#include "png/PngPicture.h"
#include "support/png/PngChunks.h"

namespace talvo::test {

using Bytes = std::vector<std::uint8_t>;

Bytes BE32(std::uint32_t v);

// A PNG file assembled chunk by chunk. Chunk() writes a correct CRC.
class PngBuilder {
 public:
  PngBuilder();

  PngBuilder& Chunk(const std::string& type, const Bytes& data);
  PngBuilder& Header(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0,
                     int compression = 0, int filter = 0);
  // The image data deflated and cut into chunks at the given offsets.
  PngBuilder& ImageData(const Bytes& raw, const std::vector<std::size_t>& cuts = {});
  PngBuilder& End() { return Chunk("IEND", {}); }

  Bytes bytes;
};

// Unfiltered rows (filter type 0 before each) of packed row data.
Bytes RawRows(const std::vector<Bytes>& rows);

void Decode(const Bytes& file, TDUVOZA& picture);

// The message the load ends with, or "" when it succeeds.
std::string DecodeMessage(const Bytes& file);

}  // namespace talvo::test
