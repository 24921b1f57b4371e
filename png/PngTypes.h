#pragma once
// The records and row hooks TDUVOZA shares with its encoder and decoder.
// Records and events shared by the PNG picture object, the encoder and the
// decoder: the time, chromaticity and frame-control records the picture owns
// and lends to one write or read, and the row hooks.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
