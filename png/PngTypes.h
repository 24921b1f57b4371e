#pragma once
// The records and row hooks TDUVOZA shares with its encoder and decoder: the
// metadata record the picture hands whole to a write and takes whole from a
// read, the time, chromaticity and frame-control records inside it, and the
// row hooks.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/image/Color.h"

namespace talvo {

class TDUVOZAWriteStream;
class TDUVOZAReadStream;

// tIME as the picture holds it: the year in native byte order, then month,
// day, hour, minute and second.
struct TPngTimeRecord {
  std::uint16_t Year = 0;
  std::uint8_t Month = 0;
  std::uint8_t Day = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  friend bool operator==(const TPngTimeRecord&, const TPngTimeRecord&) = default;
};

// cHRM values scaled by 100000: white x, y, red x, y, green x, y, blue x, y.
using TPngChromaticity = std::array<std::uint32_t, 8>;
// gIFg chunk bytes as they appear in the chunk.
using TPngGifControl = std::array<std::uint8_t, 4>;

// The values a PNG file carries beside its pixels, under the names the
// picture gives them. The encoder writes the chunks they ask for; the decoder
// fills a fresh record from the chunks it finds.
struct TPngMetadata {
  bool Grayscale = false;  // write grey samples; read: the image is grey
  std::string Comment{};   // tEXt "Comment"; each text read ends in CR LF
  TColor BackgroundColor = clNone;
  TColor TransparentColor = clNone;
  double Gamma = 0;                   // gAMA; 0 or less writes none
  std::uint32_t SignificantBits = 0;  // sBIT bytes packed low to high: red, green, blue, alpha
  std::uint8_t PhysUnit = 0;          // pHYs: 0 unknown, 1 metre, 2 inch (written per metre)
  std::int32_t PhysX = 0;             // pixels per unit; either <= 0 writes no pHYs
  std::int32_t PhysY = 0;
  TPngTimeRecord ModifiedTime{};  // tIME, UTC; a record of zeros writes none
  TPngChromaticity Chromaticity{};
  TPngGifControl GifControl{};
  friend bool operator==(const TPngMetadata&, const TPngMetadata&) = default;
};

// The current UTC time as a time record.
TPngTimeRecord CurrentUtcTimeRecord();

// Row hooks: (sender, row bytes after the filter-type byte, byte count, row
// index over all passes from 0, key text). The hook may change the bytes in place.
using TEncodeRowEvent = std::function<void(TDUVOZAWriteStream& sender, std::uint8_t* row, int count, int rowIndex,
                                           const std::string& keyText)>;
using TDecodeRowEvent = std::function<void(TDUVOZAReadStream& sender, std::uint8_t* row, int count, int rowIndex,
                                           const std::string& keyText)>;
// The decoder asks for the key text; the handler may replace it.
using TKeyRequestEvent = std::function<void(TDUVOZAReadStream& sender, std::string& keyText)>;

}  // namespace talvo
