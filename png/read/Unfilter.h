#pragma once
// The decoder's row unfiltering as pure functions: the SIMD path where one
// exists, and the portable scalar reconstruction it must match.
#include <cstddef>
#include <cstdint>

namespace talvo {

// Reconstructs one filtered row in place. data holds the row's length bytes
// after its filter-type byte; prior the previous reconstructed row of the same
// pass (all zero for a pass's first row). bpp is bytes per complete pixel,
// 1 for pixels narrower than a byte. data and prior must not overlap.
// Returns 0, or -1 for a filter type above 4 (data is then unchanged).
// Takes the SIMD path where one exists (png/read/UnfilterSimd.h), else the
// scalar one.
int UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length, int bpp);
// The portable byte-at-a-time reconstruction, the reference for the SIMD path.
int UnfilterRowScalar(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior, std::size_t length,
                      int bpp);

}  // namespace talvo
