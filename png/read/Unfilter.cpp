#include "png/read/Unfilter.h"

#include <algorithm>
#include <type_traits>

#include "png/Paeth.h"
#include "png/PngFormat.h"
#include "png/read/UnfilterSimd.h"

namespace talvo {

namespace {

// Each routine reconstructs data[0, length) in place; the first bpp bytes have
// no left neighbour (a = c = 0). The loops take bpp as a compile-time constant
// for the pixel sizes PNG rows have, so the left neighbour's offset is fixed.

// Calls body(bpp) with bpp as a std::integral_constant where it is one of the
// usual pixel sizes, else as a plain int.
template <typename Body>
void WithFixedBpp(int bpp, Body&& body) {
  switch (bpp) {
    case 1:
      return body(std::integral_constant<int, 1>{});
    case 2:
      return body(std::integral_constant<int, 2>{});
    case 3:
      return body(std::integral_constant<int, 3>{});
    case 4:
      return body(std::integral_constant<int, 4>{});
    case 6:
      return body(std::integral_constant<int, 6>{});
    case 8:
      return body(std::integral_constant<int, 8>{});
    default:
      return body(bpp);
  }
}

std::size_t LeadBytes(int bpp, std::size_t length) {
  return std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
}

void UnfilterSub(std::uint8_t* data, std::size_t length, int bpp) {
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = LeadBytes(step, length); i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + data[i - step]);
  });
}

void UnfilterUp(std::uint8_t* data, const std::uint8_t* prior, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
}

void UnfilterAverage(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  const std::size_t lead = LeadBytes(bpp, length);
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + (prior[i] >> 1));
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = lead; i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + ((unsigned{data[i - step]} + prior[i]) >> 1));
  });
}

void UnfilterPaeth(std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  const std::size_t lead = LeadBytes(bpp, length);
  // With a = c = 0 the predictor is b.
  for (std::size_t i = 0; i < lead; ++i) data[i] = static_cast<std::uint8_t>(data[i] + prior[i]);
  WithFixedBpp(bpp, [&](auto step) {
    for (std::size_t i = lead; i < length; ++i)
      data[i] = static_cast<std::uint8_t>(data[i] + PaethPredictor(data[i - step], prior[i], prior[i - step]));
  });
}

}  // namespace

int UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp) {
  if (UnfilterRowSimd(filterType, data, prior, length, bpp)) return 0;
  return UnfilterRowScalar(filterType, data, prior, length, bpp);
}

int UnfilterRowScalar(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                      int bpp) {
  switch (filterType) {
    case png::kFilterNone:
      return 0;
    case png::kFilterSub:
      UnfilterSub(data, length, bpp);
      return 0;
    case png::kFilterUp:
      UnfilterUp(data, prior, length);
      return 0;
    case png::kFilterAverage:
      UnfilterAverage(data, prior, length, bpp);
      return 0;
    case png::kFilterPaeth:
      UnfilterPaeth(data, prior, length, bpp);
      return 0;
    default:
      return -1;
  }
}

}  // namespace talvo
