#pragma once
// Colour values are 32-bit numbers laid out 0x00BBGGRR: red in bits 0-7,
// green in 8-15, blue in 16-23. Bit 24 set names a palette entry (index in
// bits 0-7); -1 means "no colour".
#include <cstdint>

namespace talvo {

using TColor = std::int32_t;

inline constexpr TColor clNone = -1;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor kPaletteIndexFlag = 0x01000000;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

constexpr TColor PaletteIndexColor(int index) { return kPaletteIndexFlag | (index & 0xFF); }
constexpr bool IsPaletteIndexColor(TColor c) { return c != clNone && (c & kPaletteIndexFlag) != 0; }

}  // namespace talvo
