/*
 * Converts reconstructed PNG rows into bitmap row layouts and writes the converted rows into scan
 * lines. Each converter has the TRowConverter signature and returns the row to place: out, or src
 * itself for ConvertNone. The 8-bit RGB and RGBA converters let the SIMD routines handle a leading
 * run of pixels and finish the rest with the scalar templates. A placer then copies either the
 * whole row or one pass's pixels at start, start + step and so on, leaving every other pixel of
 * the scan line as it was.
 */
#include "png/read/RowConvert.h"

#include <cstring>

#include "png/RowConvertSimd.h"

namespace talvo {
namespace {

// The mask stores transparency rather than opacity, so alpha 255 (opaque) gives 0 and alpha 0
// gives 255.
constexpr std::uint8_t Transparency(std::uint8_t alpha) { return static_cast<std::uint8_t>(255 - alpha); }

void StoreRGB565(std::uint8_t* out, unsigned r, unsigned g, unsigned b) {
  // Keeps the top 5, 6 and 5 bits: r = 255, g = 128, b = 0 gives 0xF800 | 0x0400 = 0xFC00, stored
  // low byte first as 00 FC.
  const unsigned word = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  out[0] = static_cast<std::uint8_t>(word);
  out[1] = static_cast<std::uint8_t>(word >> 8);
}

// Colour rows: `Stride` input bytes per pixel, samples `SampleBytes` wide
// (their first byte is the high byte), alpha at sample 3 when present.
template <int SampleBytes, bool WithAlpha>
const std::uint8_t* ConvertColorToBGR(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  constexpr int kStride = SampleBytes * (WithAlpha ? 4 : 3);
  for (int x = 0; x < pixels; ++x, src += kStride, out += 3) {
    // PNG order is R, G, B and the bitmap wants B, G, R; with SampleBytes 2 the offsets 4, 2 and 0
    // pick the high byte of each sample.
    out[0] = src[2 * SampleBytes];
    out[1] = src[SampleBytes];
    out[2] = src[0];
    if constexpr (WithAlpha) alpha[x] = Transparency(src[3 * SampleBytes]);
  }
  // out has moved three bytes per pixel, so stepping back returns the pointer the caller passed;
  // for zero pixels that is out unchanged.
  return out - 3 * pixels;
}

template <int SampleBytes, bool WithAlpha>
const std::uint8_t* ConvertColorTo565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  constexpr int kStride = SampleBytes * (WithAlpha ? 4 : 3);
  for (int x = 0; x < pixels; ++x, src += kStride) {
    // Two bytes per pixel are written at out + 2x; out itself never moves, so it is returned
    // directly.
    StoreRGB565(out + 2 * x, src[0], src[SampleBytes], src[2 * SampleBytes]);
    if constexpr (WithAlpha) alpha[x] = Transparency(src[3 * SampleBytes]);
  }
  return out;
}

}  // namespace

const std::uint8_t* ConvertNone(const std::uint8_t* src, int, std::uint8_t*, std::uint8_t*) { return src; }

const std::uint8_t* ConvertBits2To4(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t*) {
  // Four 2-bit pixels share each input byte, so 5 pixels read 2 bytes and write 4.
  const int bytes = (pixels + 3) / 4;
  for (int i = 0; i < bytes; ++i) {
    const unsigned v = src[i];
    // Each 2-bit index widens to a nibble, leftmost first: byte 0xD8 holds pixels 3, 1, 2, 0 and
    // becomes 0x31 and 0x20.
    out[2 * i] = static_cast<std::uint8_t>(((v >> 6) << 4) | ((v >> 4) & 3));
    out[2 * i + 1] = static_cast<std::uint8_t>((((v >> 2) & 3) << 4) | (v & 3));
  }
  return out;
}

const std::uint8_t* ConvertGrey16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t*) {
  // Keeps the high byte of each big-endian 16-bit grey sample.
  for (int x = 0; x < pixels; ++x) out[x] = src[2 * x];
  return out;
}

const std::uint8_t* ConvertGreyAlpha8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  for (int x = 0; x < pixels; ++x) {
    out[x] = src[2 * x];
    alpha[x] = Transparency(src[2 * x + 1]);
  }
  return out;
}

const std::uint8_t* ConvertGreyAlpha16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  for (int x = 0; x < pixels; ++x) {
    out[x] = src[4 * x];
    // Offset 0 is the high byte of the grey sample and offset 2 that of the alpha sample.
    alpha[x] = Transparency(src[4 * x + 2]);
  }
  return out;
}

const std::uint8_t* ConvertRGB8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  // done counts the pixels the SIMD routine already wrote. The scalar template finishes from that
  // pixel, and its return value points at out + 3 * done, so out is returned instead.
  const int done = ConvertRGB8Simd(src, pixels, out);
  ConvertColorToBGR<1, false>(src + 3 * done, pixels - done, out + 3 * done, alpha);
  return out;
}
const std::uint8_t* ConvertRGB16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorToBGR<2, false>(src, pixels, out, alpha);
}
const std::uint8_t* ConvertRGBA8(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  const int done = ConvertRGBA8Simd(src, pixels, out, alpha);
  // alpha moves one byte per pixel, while src moves four and out three.
  ConvertColorToBGR<1, true>(src + 4 * done, pixels - done, out + 3 * done, alpha + done);
  return out;
}
const std::uint8_t* ConvertRGBA16(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorToBGR<2, true>(src, pixels, out, alpha);
}
const std::uint8_t* ConvertRGB8To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorTo565<1, false>(src, pixels, out, alpha);
}
const std::uint8_t* ConvertRGBA8To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorTo565<1, true>(src, pixels, out, alpha);
}
const std::uint8_t* ConvertRGB16To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorTo565<2, false>(src, pixels, out, alpha);
}
const std::uint8_t* ConvertRGBA16To565(const std::uint8_t* src, int pixels, std::uint8_t* out, std::uint8_t* alpha) {
  return ConvertColorTo565<2, true>(src, pixels, out, alpha);
}

// ---- placers ----

void PlaceRow(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  // The whole scan line is overwritten with rowBytes bytes of the converted row.
  std::memcpy(dst, row, static_cast<std::size_t>(placement.rowBytes));
}

void PlacePass1(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  for (int k = 0, x = placement.start; k < placement.pixels; ++k, x += placement.step) {
    // k indexes the packed pass row and x the scan line, both most significant bit first.
    // Read-modify-write keeps the bits that other passes set.
    const unsigned bit = (row[k >> 3] >> (7 - (k & 7))) & 1u;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    std::uint8_t& target = dst[x >> 3];
    target = static_cast<std::uint8_t>(bit ? (target | mask) : (target & ~mask));
  }
}

void PlacePass4(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  for (int k = 0, x = placement.start; k < placement.pixels; ++k, x += placement.step) {
    // Even k take the high nibble of the row byte; x decides which nibble of dst[x >> 1] is
    // replaced.
    const unsigned nibble = (k & 1) ? (row[k >> 1] & 0x0Fu) : (row[k >> 1] >> 4);
    std::uint8_t& target = dst[x >> 1];
    target = static_cast<std::uint8_t>((x & 1) ? ((target & 0xF0u) | nibble) : ((target & 0x0Fu) | (nibble << 4)));
  }
}

void PlacePass8(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  for (int k = 0, x = placement.start; k < placement.pixels; ++k, x += placement.step) dst[x] = row[k];
}

void PlacePass16(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  for (int k = 0, x = placement.start; k < placement.pixels; ++k, x += placement.step) {
    // Here x is a byte offset, since the placement gives start and step in bytes for 16- and
    // 24-bit bitmaps, while k counts pixels.
    dst[x] = row[2 * k];
    dst[x + 1] = row[2 * k + 1];
  }
}

void PlacePass24(std::uint8_t* dst, const std::uint8_t* row, const TRowPlacement& placement) {
  for (int k = 0, x = placement.start; k < placement.pixels; ++k, x += placement.step) {
    dst[x] = row[3 * k];
    dst[x + 1] = row[3 * k + 1];
    dst[x + 2] = row[3 * k + 2];
  }
}

}  // namespace talvo
