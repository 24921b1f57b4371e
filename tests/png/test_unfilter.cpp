#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "png/read/Unfilter.h"
#include "png/read/UnfilterSimd.h"

namespace talvo {
namespace {

using Row = std::vector<std::uint8_t>;

// Golden rows: filtered data reconstructed against a prior row.
struct UnfilterCase {
  const char* what;
  std::uint8_t type;
  int bpp;
  Row prior;
  Row filtered;
  Row expected;
};

TEST(UnfilterRow, ReconstructsEveryFilterType) {
  const UnfilterCase cases[] = {
      {"none", 0, 1, {9, 9, 9}, {1, 2, 3}, {1, 2, 3}},
      {"sub, bpp 1", 1, 1, {9, 9, 9}, {1, 2, 3}, {1, 3, 6}},
      {"sub, bpp 3", 1, 3, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 10, 20, 250}, {1, 2, 3, 11, 22, 253}},
      {"sub wraps modulo 256", 1, 1, {0, 0}, {200, 100}, {200, 44}},
      {"up", 2, 1, {10, 20, 250}, {1, 2, 10}, {11, 22, 4}},
      // Average: b / 2 for the first bpp bytes, then (a + b) / 2 with a 9-bit sum.
      {"average, bpp 2", 3, 2, {10, 21, 255, 255}, {1, 1, 1, 1}, {6, 11, 131, 134}},
      {"average of 9-bit sum", 3, 1, {255, 255}, {255, 0}, {126, 190}},
      // Paeth adds b for the first bpp bytes.
      {"paeth lead bytes add b", 4, 2, {7, 8, 0, 0}, {1, 1, 0, 0}, {8, 9, 0, 0}},
      // Second byte: a = 6, b = 12, c = 10 -> pa = pc = 2 < pb = 4: a.
      {"paeth pa == pc ties go to a", 4, 1, {10, 12}, {252, 1}, {6, 7}},
      // a = 0, b = 6, c = 2 -> pb = pc = 2 < pa = 4: b.
      {"paeth pb == pc ties go to b", 4, 1, {2, 6}, {254, 1}, {0, 7}},
      // a = 10, b = 20, c = 12 -> pa = 8, pb = 2, pc = 6: b.
      {"paeth picks b", 4, 1, {12, 20}, {254, 1}, {10, 21}},
      // a = 4, b = 0, c = 2 -> pa = pb = 2, pc = 0: c.
      {"paeth picks c", 4, 1, {2, 0}, {2, 1}, {4, 3}},
  };
  for (const auto& c : cases) {
    Row data = c.filtered;
    EXPECT_EQ(UnfilterRow(c.type, data.data(), c.prior.data(), data.size(), c.bpp), 0) << c.what;
    EXPECT_EQ(data, c.expected) << c.what;
  }
}

TEST(UnfilterRow, RefusesFilterTypesAboveFourAndLeavesTheRow) {
  for (const std::uint8_t type : {5, 6, 255}) {
    Row data{1, 2, 3};
    const Row prior{4, 5, 6};
    EXPECT_EQ(UnfilterRow(type, data.data(), prior.data(), data.size(), 1), -1);
    EXPECT_EQ(data, (Row{1, 2, 3}));
  }
}

TEST(UnfilterRow, WideStridesMatchAByteByByteReference) {
  // Every filter at every pixel size the decoder uses, against a plain
  // transcription of the reconstruction rules.
  for (const int bpp : {1, 2, 3, 4, 6, 8}) {
    for (std::uint8_t type = 1; type <= 4; ++type) {
      Row prior(48), data(48);
      for (std::size_t i = 0; i < data.size(); ++i) {
        prior[i] = static_cast<std::uint8_t>(i * 37 + bpp);
        data[i] = static_cast<std::uint8_t>(i * 91 + type * 13);
      }
      Row expected = data;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const int a = i >= static_cast<std::size_t>(bpp) ? expected[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
        int add = 0;
        if (type == 1) add = a;
        if (type == 2) add = b;
        if (type == 3) add = (a + b) / 2;
        if (type == 4) {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          add = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        expected[i] = static_cast<std::uint8_t>(expected[i] + add);
      }
      EXPECT_EQ(UnfilterRow(type, data.data(), prior.data(), data.size(), bpp), 0);
      EXPECT_EQ(data, expected) << "bpp " << bpp << " type " << int{type};
    }
  }
}

struct SimdLevelName {
  TSimdLevel level;
  const char* name;
};
constexpr SimdLevelName kSimdLevels[] = {{TSimdLevel::Sse2, "SSE2"}, {TSimdLevel::Sse41, "SSE4.1"}};

// Each SIMD level the processor has, with its name for failure messages.
std::vector<SimdLevelName> AvailableLevels() {
  std::vector<SimdLevelName> levels;
  for (const auto& level : kSimdLevels)
    if (SimdLevelAvailable(level.level)) levels.push_back(level);
  return levels;
}

// The rows the vector loops take: Up at every pixel size, Sub and Paeth on 3-,
// 4-, 6- and 8-byte pixels, Average on 4-, 6- and 8-byte pixels (3-byte pixels
// stay scalar on purpose); None never.
bool SimdCovers(std::uint8_t type, int bpp) {
  const bool wide = bpp == 3 || bpp == 4 || bpp == 6 || bpp == 8;
  switch (type) {
    case 2:
      return true;
    case 1:
    case 4:
      return wide;
    case 3:
      return wide && bpp != 3;
    default:
      return false;
  }
}

TEST(UnfilterRow, SimdPathsMatchTheScalarPathOnRandomRows) {
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, so its path must run here.
  ASSERT_TRUE(SimdLevelAvailable(TSimdLevel::Sse2));
#endif
  // Random rows of every filter type and pixel size, lengths from empty to a
  // few hundred pixels, so that every lane and tail of the vector loops runs;
  // every SIMD level the processor has, and the dispatching entry. A level
  // takes exactly the rows it covers and leaves the others untouched; a level
  // the processor lacks takes none.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const int bpp : {1, 2, 3, 4, 6, 8}) {
    for (std::uint8_t type = 0; type <= 4; ++type) {
      for (const std::size_t pixels : {0, 1, 2, 5, 15, 16, 17, 33, 257}) {
        const std::size_t length = pixels * static_cast<std::size_t>(bpp);
        Row prior(length), data(length);
        for (auto& v : prior) v = static_cast<std::uint8_t>(byte(random));
        for (auto& v : data) v = static_cast<std::uint8_t>(byte(random));
        Row scalar = data;
        EXPECT_EQ(UnfilterRowScalar(type, scalar.data(), prior.data(), length, bpp), 0);
        for (const auto& [level, name] : kSimdLevels) {
          const std::string what = std::string(name) + " bpp " + std::to_string(bpp) + " type " + std::to_string(type) +
                                   " pixels " + std::to_string(pixels);
          const bool expected = SimdLevelAvailable(level) && SimdCovers(type, bpp);
          Row simd = data;
          EXPECT_EQ(UnfilterRowAt(level, type, simd.data(), prior.data(), length, bpp), expected) << what;
          EXPECT_EQ(simd, expected ? scalar : data) << what;
        }
        EXPECT_EQ(UnfilterRow(type, data.data(), prior.data(), length, bpp), 0);
        EXPECT_EQ(data, scalar) << "bpp " << bpp << " type " << int{type} << " pixels " << pixels;
      }
    }
  }
}

TEST(UnfilterRow, RowPairsMatchTwoScalarRows) {
  // Two rows reconstructed side by side against two in turn, for every pair
  // of filter types (the pair path takes Average and Paeth, the rest refuse),
  // at every SIMD level the processor has.
  std::mt19937 random(1212);
  for (const int bpp : {1, 2, 3, 4, 6, 8}) {
    for (std::uint8_t firstType = 0; firstType <= 5; ++firstType) {
      for (std::uint8_t secondType = 0; secondType <= 5; ++secondType) {
        const std::size_t length = 37 * static_cast<std::size_t>(bpp);
        Row prior(length), first(length), second(length);
        for (Row* row : {&prior, &first, &second})
          for (auto& v : *row) v = static_cast<std::uint8_t>(random());
        Row scalarFirst = first, scalarSecond = second;
        const bool pairable = bpp >= 3 && (firstType == 3 || firstType == 4) && (secondType == 3 || secondType == 4);
        if (pairable) {
          ASSERT_EQ(UnfilterRowScalar(firstType, scalarFirst.data(), prior.data(), length, bpp), 0);
          ASSERT_EQ(UnfilterRowScalar(secondType, scalarSecond.data(), scalarFirst.data(), length, bpp), 0);
        }
        for (const auto& [level, name] : AvailableLevels()) {
          Row pairFirst = first, pairSecond = second;
          const bool paired = UnfilterRowPairAt(level, firstType, pairFirst.data(), secondType, pairSecond.data(),
                                                prior.data(), length, bpp);
          const std::string what = std::string(name) + " bpp " + std::to_string(bpp) + " types " +
                                   std::to_string(firstType) + std::to_string(secondType);
          EXPECT_EQ(paired, pairable) << what;
          if (!paired) continue;
          EXPECT_EQ(pairFirst, scalarFirst) << what;
          EXPECT_EQ(pairSecond, scalarSecond) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace talvo
