#pragma once
// Row conversion from PNG sample layouts to bitmap row layouts, and the
// placers that put a converted row (whole, or one Adam7 pass's pixels) into a
// bitmap scan line. Pure functions over raw rows.
//
// Converters read `pixels` pixels of reconstructed PNG row data (after the
// filter-type byte; 16-bit samples big-endian) from src and write the bitmap
// layout to out: BGR24 for colour, RGB565LE for the 16-bit branch, Index8 for
// grey. Alpha samples go to alpha as 255 - alpha, one byte per pixel. src must
// not overlap out or alpha. The return value is the converted row: out, or src
// itself for ConvertNone (which copies nothing).
#include <cstdint>

namespace talvo {

using TRowConverter = const std::uint8_t* (*)(const std::uint8_t* src, int pixels, std::uint8_t* out,
                                              std::uint8_t* alpha);

const std::uint8_t* ConvertNone(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
// Index2 -> Index4: each input byte becomes two bytes. Handles (pixels + 3) / 4
// input bytes, so up to three nibbles past the last pixel are written.
const std::uint8_t* ConvertBits2To4(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertGrey16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertGreyAlpha8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertGreyAlpha16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGB8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGB16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGBA8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGBA16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
// RGB -> RGB565LE: (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3). The 16-bit
// sample forms take the high byte of each sample first.
const std::uint8_t* ConvertRGB8To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGBA8To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGB16To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);
const std::uint8_t* ConvertRGBA16To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha);

// Where one row goes: `pixels` pixels, the first at `start`, then every `step`
// (in bytes for 16- and 24-bit bitmaps, in pixels otherwise); `rowBytes` is
// the byte count of a whole converted row for the non-interlaced placer.
struct TRowPlacement {
  int pixels = 0;
  int start = 0;
  int step = 1;
  int rowBytes = 0;
};

// dst is a scan line, row the converted row; they must not overlap. Pixels of
// dst that the placement does not name keep their values.
using TRowPlacer = void (*)(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);

void PlaceRow(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);
void PlacePass1(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);
void PlacePass4(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);
void PlacePass8(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);
void PlacePass16(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);
void PlacePass24(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement);

}  // namespace talvo
