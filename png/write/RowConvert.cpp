/*
 * Turns one bitmap row, or the pixels an Adam7 pass picks from it, into unfiltered PNG row bytes.
 * ConvertRow dispatches on the source depth. 15-, 16-, 24- and 32-bit rows run through one
 * templated loop per pixel reader, which emits RGB or a grey level and, with a mask, the mask's
 * complement as alpha. 1-, 4- and 8-bit rows keep their indices or map them through the grey
 * table. A SIMD routine converts most of each whole 24-bit colour row, and the plain loop handles
 * the rest.
 */
#include "png/write/RowConvert.h"

#include <cstring>

#include "platform/image/ImageSize.h"
#include "png/RowConvertSimd.h"
#include "png/write/OutputFormat.h"

namespace talvo {
namespace {

struct RGB {
  std::uint8_t r, g, b;
};

// Stretches 5 and 6 bits to 8 by repeating the top bits below. For example, 31 gives 248 + 7 = 255
// and 63 gives 252 + 3 = 255, while 0 stays 0.
constexpr std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>(v * 8 + v / 4); }
constexpr std::uint8_t Widen6(unsigned v) { return static_cast<std::uint8_t>(v * 4 + v / 16); }

// Pixel readers by memory layout.
struct ReadRGB555LE {
  static constexpr int kBytes = 2;
  RGB operator()(const std::uint8_t* p) const {
    // The pixel is a little-endian 16-bit word with red in bits 10-14, green in bits 5-9 and blue
    // in bits 0-4; the 565 form below puts red in bits 11-15 and green in bits 5-10.
    const unsigned w = p[0] | (p[1] << 8);
    return {Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31)};
  }
};
struct ReadRGB565LE {
  static constexpr int kBytes = 2;
  RGB operator()(const std::uint8_t* p) const {
    const unsigned w = p[0] | (p[1] << 8);
    return {Widen5((w >> 11) & 31), Widen6((w >> 5) & 63), Widen5(w & 31)};
  }
};
// Bitmap bytes are blue, green, red; the fourth byte of 32-bit pixels is ignored.
struct ReadBGR24 {
  static constexpr int kBytes = 3;
  RGB operator()(const std::uint8_t* p) const { return {p[2], p[1], p[0]}; }
};
struct ReadBGRX32 {
  static constexpr int kBytes = 4;
  RGB operator()(const std::uint8_t* p) const { return {p[2], p[1], p[0]}; }
};

template <typename Reader, bool kGray, bool kAlpha>
void ConvertDirectPixels(const TRowConversion& c, const std::uint8_t* source, const std::uint8_t* mask,
                         std::uint8_t* out) {
  const Reader read;
  const std::uint8_t* p = source + static_cast<std::ptrdiff_t>(c.First) * Reader::kBytes;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(c.Step) * Reader::kBytes;
  // The mask row is stepped like the source, one byte per pixel.
  const std::uint8_t* m = kAlpha ? mask + c.First : nullptr;
  for (int i = 0; i < c.Count; ++i, p += stride) {
    const RGB px = read(p);
    if constexpr (kGray) {
      *out++ = GrayLevel(px.r, px.g, px.b);
    } else {
      out[0] = px.r;
      out[1] = px.g;
      out[2] = px.b;
      out += 3;
    }
    // The mask holds 255 - alpha, so its complement is the alpha: a mask byte of 0 gives full
    // opacity.
    if constexpr (kAlpha) {
      *out++ = static_cast<std::uint8_t>(~*m);
      m += c.Step;
    }
  }
}

template <typename Reader>
void ConvertDirect(const TRowConversion& c, const std::uint8_t* source, const std::uint8_t* mask, std::uint8_t* out) {
  if (c.GrayOutput) {
    if (c.AlphaOutput)
      ConvertDirectPixels<Reader, true, true>(c, source, mask, out);
    else
      ConvertDirectPixels<Reader, true, false>(c, source, mask, out);
  } else {
    if (c.AlphaOutput)
      ConvertDirectPixels<Reader, false, true>(c, source, mask, out);
    else
      ConvertDirectPixels<Reader, false, false>(c, source, mask, out);
  }
}

// Packs the picked bits-wide indices, first in the high bits, a partial last
// byte padded with 0 bits.
void PackIndices(const TRowConversion& c, int bits, const std::uint8_t* source, std::uint8_t* out) {
  const int perByte = 8 / bits;
  const unsigned valueMask = (1u << bits) - 1;
  unsigned acc = 0;
  int held = 0;
  for (int i = 0, x = c.First; i < c.Count; ++i, x += c.Step) {
    // This is the bit offset of pixel x in its byte, with the first pixel in the high bits. For
    // example, at 4 bits, x = 3 is the low nibble of byte 1, shift 0.
    const int shift = 8 - bits - (x % perByte) * bits;
    acc = (acc << bits) | ((source[x / perByte] >> shift) & valueMask);
    if (++held == perByte) {
      *out++ = static_cast<std::uint8_t>(acc);
      acc = 0;
      held = 0;
    }
  }
  // Held pixels move to the top of the last byte; for example, three 1-bit pixels are shifted left
  // by 5.
  if (held > 0) *out = static_cast<std::uint8_t>(acc << (8 - held * bits));
}

void ConvertIndexed(const TRowConversion& c, const std::uint8_t* source, const std::uint8_t* mask, std::uint8_t* out) {
  const int bits = c.SourceBits;
  const bool whole = c.First == 0 && c.Step == 1;
  if (bits == 8) {
    if (!c.GrayOutput) {
      if (whole) {
        std::memcpy(out, source, static_cast<std::size_t>(c.Count));
      } else {
        for (int i = 0, x = c.First; i < c.Count; ++i, x += c.Step) out[i] = source[x];
      }
      return;
    }
    const auto& map = *c.GrayMap;
    for (int i = 0, x = c.First; i < c.Count; ++i, x += c.Step) {
      *out++ = map[source[x]];
      if (c.AlphaOutput) *out++ = static_cast<std::uint8_t>(~mask[x]);
    }
    return;
  }
  const auto bytes = static_cast<int>(PackedRowBytes(c.Count, bits).value());
  if (whole)
    std::memcpy(out, source, static_cast<std::size_t>(bytes));
  else
    PackIndices(c, bits, source, out);
  if (!c.GrayOutput) return;
  const auto& map = *c.GrayMap;
  // 1-bit grey only swaps black and white. When map[0] is 255, the lighter entry 0 must be white,
  // so every bit flips.
  if (bits == 1) {
    if (map[0] == 255)
      for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
  } else {
    // Each 4-bit nibble is replaced by its grey level from the map, high nibble first.
    for (int i = 0; i < bytes; ++i)
      out[i] = static_cast<std::uint8_t>(((map[out[i] >> 4] & 15) << 4) | (map[out[i] & 15] & 15));
  }
}

}  // namespace

int ConvertedRowBytes(const TRowConversion& conversion, int pngBitsPerPixel) {
  return static_cast<int>(PackedRowBytes(conversion.Count, pngBitsPerPixel).value());
}

void ConvertRow(const TRowConversion& c, const std::uint8_t* source, const std::uint8_t* mask, std::uint8_t* out) {
  switch (c.SourceBits) {
    case 15:
      ConvertDirect<ReadRGB555LE>(c, source, mask, out);
      break;
    case 16:
      ConvertDirect<ReadRGB565LE>(c, source, mask, out);
      break;
    case 32:
      ConvertDirect<ReadBGRX32>(c, source, mask, out);
      break;
    case 1:
    case 4:
    case 8:
      ConvertIndexed(c, source, mask, out);
      break;
    default:
      if (c.First == 0 && c.Step == 1 && !c.GrayOutput && !c.AlphaOutput) {
        // Whole colour rows: most of the row by the SIMD red-blue swap, the rest below.
        const int done = ConvertRGB8Simd(source, c.Count, out);
        // The scalar tail starts at the first pixel the SIMD call left, writing 3 bytes further on
        // for each finished pixel.
        TRowConversion rest = c;
        rest.First = done;
        rest.Count = c.Count - done;
        ConvertDirect<ReadBGR24>(rest, source, mask, out + 3 * static_cast<std::ptrdiff_t>(done));
      } else {
        ConvertDirect<ReadBGR24>(c, source, mask, out);
      }
      break;
  }
}

}  // namespace talvo
