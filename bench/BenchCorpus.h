#pragma once
// The benchmark's inputs: PNG files held in memory with what the measurements
// need to know about them (header, the image data's zlib stream, sizes).
#include <cstdint>
#include <string>
#include <vector>

namespace talvo::bench {

struct CorpusFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colorType = 0;
  bool interlaced = false;
  // The IDAT chunks' contents joined: one zlib stream.
  std::vector<std::uint8_t> imageData;
  // Bytes the zlib stream inflates to (filter-type bytes included).
  std::size_t filteredBytes = 0;
  // Bytes of the pixels in the file's own layout, rows unpadded: the figure
  // every throughput is counted in.
  std::size_t pixelBytes = 0;
};

// Reads every *.png of folder (sorted by name); raises on a file that is not a PNG.
std::vector<CorpusFile> LoadCorpus(const std::string& folder);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace talvo::bench
