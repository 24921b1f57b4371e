#pragma once
// Reads PNG files apart without the codec: the chunk list, the joined and
// inflated image data and the filter type of every row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvo::test {

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
  bool crcOk = false;
  std::size_t offset = 0;  // of the chunk's length field in the file
};

// The chunks after the signature, in file order. An empty list when the
// signature is missing; a truncated last chunk ends the list.
std::vector<PngChunk> ParseChunks(const std::vector<std::uint8_t>& file);
std::vector<std::string> ChunkTypes(const std::vector<PngChunk>& chunks);
// The first chunk of the type, or nullptr.
const PngChunk* FindChunk(const std::vector<PngChunk>& chunks, const std::string& type);
// The first chunk of the type; throws std::runtime_error naming the type when there is none.
const PngChunk& ChunkOf(const std::vector<PngChunk>& chunks, const std::string& type);

// The zlib stream of all IDAT chunks joined.
std::vector<std::uint8_t> JoinedIdat(const std::vector<PngChunk>& chunks);
// Compresses with zlib at the level; throws std::runtime_error when zlib fails.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level = 9);
// Inflates a zlib stream; empty on any zlib error.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& compressed);
// True when a zlib stream holds nothing but stored deflate blocks.
bool OnlyStoredBlocks(const std::vector<std::uint8_t>& z);
// Filter-type bytes of every row, walking the inflated data with the row
// lengths of the header; empty when the data length does not match exactly.
std::vector<std::uint8_t> FilterTypes(const std::vector<PngChunk>& chunks);

}  // namespace talvo::test
