// The SIMD paths are chosen at run time from the processor's feature flags.
// Each toolchain reads those flags its own way (the MinGW build too), so the
// choice is checked against the CPUID bits read here directly: a detection
// that came up empty would quietly leave the codec on its scalar paths.
#include <gtest/gtest.h>

#include <vector>

#include "png/RowConvertSimd.h"
#include "png/read/UnfilterSimd.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace talvo {
namespace {

#if defined(__x86_64__)
TEST(SimdDispatch, ChoosesWhatTheProcessorReports) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;

  EXPECT_TRUE(SimdLevelAvailable(TSimdLevel::Sse2));
  EXPECT_EQ(SimdLevelAvailable(TSimdLevel::Sse41), sse41);

  // A row of 64 pixels: the SSSE3 converters do most of it, or none without SSSE3.
  constexpr int kPixels = 64;
  std::vector<std::uint8_t> rgba(4 * kPixels, 7), out(3 * kPixels), alpha(kPixels);
  EXPECT_EQ(ConvertRGB8Simd(rgba.data(), kPixels, out.data()) > 0, ssse3);
  EXPECT_EQ(ConvertRGBA8Simd(rgba.data(), kPixels, out.data(), alpha.data()) > 0, ssse3);
}
#endif

}  // namespace
}  // namespace talvo
