#pragma once
// Decoding the same file with each peer library, in the file's own pixel
// layout where the library allows it, and the floor: bare zlib inflate of the
// file's image data. Each returns a byte of the result so that no work can be
// left out; each raises on failure.
#include <cstdint>

#include "bench/BenchCorpus.h"

namespace talvo::bench {

std::uint8_t DecodeWithLibpng(const CorpusFile& file);
std::uint8_t DecodeWithSpng(const CorpusFile& file);
// 16-bit files through the 16-bit entry, everything else as 8-bit samples.
std::uint8_t DecodeWithStb(const CorpusFile& file);
std::uint8_t DecodeWithLodepng(const CorpusFile& file);
std::uint8_t InflateImageData(const CorpusFile& file);

}  // namespace talvo::bench
