#pragma once
// Constants of the PNG file layout shared by the encoder and the decoder: the
// signature, chunk type codes, the lengths of fixed-size chunks, colour types,
// the Adam7 pass table and the big-endian helpers every multi-byte field goes
// through.
#include <array>
#include <cstdint>

namespace talvo::png {

inline constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// A chunk type as the 32-bit number whose big-endian bytes are its four letters.
constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3]));
}

inline constexpr std::uint32_t kChunkIHDR = ChunkType("IHDR");
inline constexpr std::uint32_t kChunkPLTE = ChunkType("PLTE");
inline constexpr std::uint32_t kChunkIDAT = ChunkType("IDAT");
inline constexpr std::uint32_t kChunkIEND = ChunkType("IEND");
inline constexpr std::uint32_t kChunktIME = ChunkType("tIME");
inline constexpr std::uint32_t kChunktEXt = ChunkType("tEXt");
inline constexpr std::uint32_t kChunktpNG = ChunkType("tpNG");
inline constexpr std::uint32_t kChunkgIFg = ChunkType("gIFg");
inline constexpr std::uint32_t kChunkgAMA = ChunkType("gAMA");
inline constexpr std::uint32_t kChunkcHRM = ChunkType("cHRM");
inline constexpr std::uint32_t kChunksBIT = ChunkType("sBIT");
inline constexpr std::uint32_t kChunkbKGD = ChunkType("bKGD");
inline constexpr std::uint32_t kChunktRNS = ChunkType("tRNS");
inline constexpr std::uint32_t kChunkpHYs = ChunkType("pHYs");

// Data lengths of the chunks whose layout is fixed.
inline constexpr std::int32_t kHeaderLength = 13;        // IHDR
inline constexpr std::int32_t kGammaLength = 4;          // gAMA
inline constexpr std::int32_t kChromaticityLength = 32;  // cHRM: eight four-byte values
inline constexpr std::int32_t kTimeLength = 7;           // tIME
inline constexpr std::int32_t kGifControlLength = 4;     // gIFg
inline constexpr std::int32_t kPhysicalSizeLength = 9;   // pHYs
// The largest data length a chunk may declare (2^31 - 1).
inline constexpr std::int32_t kMaxChunkLength = 0x7FFFFFFF;

// Keyword of the tEXt chunk that carries the picture's comment.
inline constexpr char kCommentKeyword[] = "Comment";

// Colour types of the IHDR chunk.
inline constexpr std::uint8_t kColorTypeGray = 0;
inline constexpr std::uint8_t kColorTypeRGB = 2;
inline constexpr std::uint8_t kColorTypePalette = 3;
inline constexpr std::uint8_t kColorTypeGrayAlpha = 4;
inline constexpr std::uint8_t kColorTypeRGBAlpha = 6;

inline constexpr std::uint8_t kInterlaceNone = 0;
inline constexpr std::uint8_t kInterlaceAdam7 = 1;

// Filter types as the first byte of every filtered row.
inline constexpr std::uint8_t kFilterNone = 0;
inline constexpr std::uint8_t kFilterSub = 1;
inline constexpr std::uint8_t kFilterUp = 2;
inline constexpr std::uint8_t kFilterAverage = 3;
inline constexpr std::uint8_t kFilterPaeth = 4;

// One Adam7 pass: the first column and row it covers and the step between them.
struct Adam7Pass {
  int XStart;
  int YStart;
  int XStep;
  int YStep;
};
inline constexpr std::array<Adam7Pass, 7> kAdam7 = {{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

// Pixels of a pass along one axis of `size` pixels (0 when the pass misses it).
// Rounds up without adding the step first, so no size can overflow.
constexpr int Adam7PassSize(int size, int start, int step) { return size > start ? (size - start - 1) / step + 1 : 0; }

constexpr void StoreBE16(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}
constexpr void StoreBE32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}
constexpr std::uint32_t LoadBE32(const std::uint8_t* in) {
  return (static_cast<std::uint32_t>(in[0]) << 24) | (static_cast<std::uint32_t>(in[1]) << 16) |
         (static_cast<std::uint32_t>(in[2]) << 8) | static_cast<std::uint32_t>(in[3]);
}

}  // namespace talvo::png
