#pragma once
// BMP files built byte by byte, without the program's own BMP code: a
// BITMAPINFOHEADER, an optional colour table and pixel bytes as given.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image/Color.h"

namespace talvo::test {

// A whole file: the file header, a 40-byte INFO header, the palette as
// RGBQUADs (its size in the colours-used field) and pixels stored as they are.
std::vector<std::uint8_t> BmpFile(int width, int height, int bits, std::uint32_t compression,
                                  const std::vector<TColor>& palette, const std::vector<std::uint8_t>& pixels);

// Uncompressed rows bottom-up, each padded to 4 bytes. bits is 24 (pixel
// returns a colour) or 8 (pixel returns a palette index).
std::vector<std::uint8_t> BmpRows(int width, int height, int bits,
                                  const std::function<std::uint32_t(int x, int y)>& pixel);

// An uncompressed file of BmpRows.
std::vector<std::uint8_t> MakeBmp(int width, int height, int bits, const std::vector<TColor>& palette,
                                  const std::function<std::uint32_t(int x, int y)>& pixel);
std::vector<std::uint8_t> MakeSolidBmp24(int width, int height, TColor colour);

// count entries where entry i is grey level i.
std::vector<TColor> GreyLevels(int count);

}  // namespace talvo::test
