#pragma once
// Our side of each measurement: the PNG decoder and encoder, BMP reading and
// the stamp, called the way the program calls them.
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchCorpus.h"
#include "platform/image/Bitmap.h"
#include "png/PngPicture.h"

namespace talvo::bench {

// Decodes the file from memory (read in place); returns a byte of the result.
std::uint8_t DecodeWithOurs(const CorpusFile& file);
std::unique_ptr<TDUVOZA> LoadPicture(const CorpusFile& file);

// Filter modes of the picture's FilterMode field.
inline constexpr std::uint8_t kOurFilterAdaptive = 0;
inline constexpr std::uint8_t kOurFilterNone = 1;
// Writes the loaded picture at zlib level 6; returns the PNG file's bytes.
std::vector<std::uint8_t> EncodeWithOurs(TDUVOZA& picture, std::uint8_t filterMode);

// Reads a BMP file held in memory into bitmap.
void ReadBmpFromMemory(const std::vector<std::uint8_t>& bytes, TBitmap& bitmap);
// Stamps the notice with the default settings.
void StampWithDefaults(TBitmap& bitmap);

}  // namespace talvo::bench
