// Row filters, the Paeth predictor, the adaptive score and choice, and the
// deflate row writer's output buffering.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "png/Paeth.h"
#include "png/write/Deflate.h"
#include "png/write/Filter.h"

namespace talvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pixels are 3 bytes and every output starts with the filter type 0 to 4. Sub's byte 3 is 40 -
// 10 = 30, and its last byte is 5 - 40, which wraps to 221. Average's byte 3 is 40 - (10 + 250) /
// 2 = -90, which wraps to 166.
TEST(Filters, GoldenRowsWithThreeBytePixels) {
  const Bytes row = {10, 20, 30, 40, 50, 60, 5};
  const Bytes prior = {1, 2, 3, 250, 5, 6, 200};
  Bytes out(row.size() + 1);
  FilterNone(row, out.data());
  EXPECT_EQ(out, (Bytes{0, 10, 20, 30, 40, 50, 60, 5}));
  FilterSub(row, 3, out.data());
  EXPECT_EQ(out, (Bytes{1, 10, 20, 30, 30, 30, 30, 221}));
  FilterUp(row, prior.data(), out.data());
  EXPECT_EQ(out, (Bytes{2, 9, 18, 27, 46, 45, 54, 61}));
  FilterAverage(row, prior.data(), 3, out.data());
  EXPECT_EQ(out, (Bytes{3, 10, 19, 29, 166, 38, 42, 141}));
  FilterPaeth(row, prior.data(), 3, out.data());
  EXPECT_EQ(out, (Bytes{4, 9, 18, 27, 46, 30, 30, 221}));
}

// With bpp 4 and a 2-byte row there is no left pixel, so left and upper-left count as 0. Sub
// copies the row and Average takes 200 - 50 / 2 = 175. Paeth predicts p = 0 + 50 - 0 = 50, whose
// nearest neighbour is the one above, so the result is 200 - 50 = 150.
TEST(Filters, RowsShorterThanOnePixelUseOnlyTheZeroLeftNeighbours) {
  const Bytes row = {200, 100};
  const Bytes prior = {50, 60};
  Bytes out(3);
  FilterSub(row, 4, out.data());
  EXPECT_EQ(out, (Bytes{1, 200, 100}));
  FilterAverage(row, prior.data(), 4, out.data());
  EXPECT_EQ(out, (Bytes{3, 175, 70}));
  FilterPaeth(row, prior.data(), 4, out.data());
  EXPECT_EQ(out, (Bytes{4, 150, 40}));
}

// In the first case p = 4 + 13 - 10 = 7, which is 3, 6 and 3 away from left, above and upper-left.
// Left and upper-left tie, and left is checked first.
TEST(Filters, PaethPredictorBreaksTiesLeftThenAbove) {
  struct Case {
    int left, above, upperLeft, expected;
  };
  for (const Case c : {Case{4, 13, 10, 4},     // left and upper-left tie: left
                       Case{13, 4, 10, 4},     // above and upper-left tie: above
                       Case{10, 250, 1, 250},  // above nearest
                       Case{5, 15, 10, 10},    // upper-left nearest
                       Case{7, 7, 7, 7}})
    EXPECT_EQ(PaethPredictor(c.left, c.above, c.upperLeft), c.expected)
        << c.left << " " << c.above << " " << c.upperLeft;
}

// The seed is fixed so failures repeat. Prior bytes are mostly 128, which makes ties common. Every
// output byte must equal the scalar predictor's result, with zero left neighbours for the first
// bpp bytes, whatever way FilterPaeth computes the row.
TEST(Filters, PaethRowsAgreeWithThePredictorOnRandomData) {
  std::mt19937 random(99);
  for (const int bpp : {1, 2, 3, 4, 6, 8}) {
    Bytes row(203), prior(203), out(204);
    for (auto& b : row) b = static_cast<std::uint8_t>(random());
    for (auto& b : prior) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 128);
    FilterPaeth(row, prior.data(), bpp, out.data());
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
      const int upperLeft = i >= static_cast<std::size_t>(bpp) ? prior[i - bpp] : 0;
      // The difference is cast to a byte, so it wraps modulo 256 as the filter's output does.
      ASSERT_EQ(out[i + 1], static_cast<std::uint8_t>(row[i] - PaethPredictor(left, prior[i], upperLeft)))
          << "bpp " << bpp << " byte " << i;
    }
  }
}

// A row of n bytes: `top` copies of 0, then distinct values 1, 2, 3, ...
Bytes RowWithCounts(int n, int top) {
  Bytes row(static_cast<std::size_t>(n), 0);
  for (int i = top; i < n; ++i) row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i - top + 1);
  return row;
}

// A score of -1 marks a row of at most 8 distinct values, or one where a single value makes up 90
// percent or more. The histogram is shared across the cases and never cleared, so RowScore must
// not depend on what it held before the call.
TEST(RowScore, TakesRowsOfFewValuesOrOneDominantValueAtOnceAndScoresTheRest) {
  std::array<std::uint32_t, 256> histogram{};
  struct Case {
    Bytes row;
    int bits;
    std::int64_t score;
  };
  const Case cases[] = {
      {Bytes(40, 7), 8, -1},
      {Bytes{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, 8, -1},  // 8 distinct values
      {RowWithCounts(100, 90), 8, -1},                                 // 90 percent one value
      {RowWithCounts(100, 89), 8, 6465},                               // 100/1.5/12*1000 + (89+1+1)/100*1000
      {RowWithCounts(100, 89), 4, 9233},                               // 100/1.5/12*1500 + (89+1)/100*1000
      {RowWithCounts(20, 0), 8, 816},                                  // 20/1.5/20*1000 + 3/20*1000 = 666.6 + 150
  };
  for (const Case& c : cases) EXPECT_EQ(RowScore(c.row, c.bits, histogram), c.score) << c.row.size();
}

// Scores of the five filters of a row, computed the way the choice sees them.
std::array<std::int64_t, 5> FilterScores(const Bytes& row, const Bytes& prior, int bpp, int bits) {
  std::array<std::uint32_t, 256> histogram{};
  Bytes out(row.size() + 1);
  std::array<std::int64_t, 5> scores{};
  // out is reused for every type, and each filter writes the type byte and the whole row. The
  // shared histogram matches how the choice calls RowScore five times in a row.
  for (int type = 0; type < 5; ++type) {
    switch (type) {
      case 0:
        FilterNone(row, out.data());
        break;
      case 1:
        FilterSub(row, bpp, out.data());
        break;
      case 2:
        FilterUp(row, prior.data(), out.data());
        break;
      case 3:
        FilterAverage(row, prior.data(), bpp, out.data());
        break;
      default:
        FilterPaeth(row, prior.data(), bpp, out.data());
        break;
    }
    scores[static_cast<std::size_t>(type)] = RowScore(out, bits, histogram);
  }
  return scores;
}

struct ChoiceCase {
  const char* name;
  int sourceBits;
  int pngBits;
  Bytes row;    // 24 bytes
  Bytes prior;  // the row above
  // What makes the row exercise the branch: a predicate over the five
  // filters' scores, checked first so a change in the scoring shows as such.
  std::function<bool(const std::array<std::int64_t, 5>&)> hits;
  // This is the type byte expected in Best()[0]. The fixed mode that forces it is one higher.
  int expectedType;
};

// Checks that the golden row still exercises its branch, then lets the
// encoder's choice run on it.
void CheckChoice(const ChoiceCase& c) {
  SCOPED_TRACE(c.name);
  const std::size_t length = c.row.size();
  ASSERT_EQ(c.prior.size(), length);
  // Depths under 8 bits use a distance of one byte, as PNG does, so 4-bit gives bpp 1 and 24-bit
  // gives bpp 3.
  const int bpp = c.pngBits < 8 ? 1 : c.pngBits / 8;
  ASSERT_TRUE(c.hits(FilterScores(c.row, c.prior, bpp, c.pngBits))) << "the row no longer exercises this branch";
  // rowBytes counts the type byte, one more than the pixel bytes copied into Current and Prior.
  const int rowBytes = static_cast<int>(length) + 1;
  TRowBlock rows(rowBytes);
  std::memcpy(rows.Current(), c.row.data(), length);
  std::memcpy(rows.Prior(), c.prior.data(), length);
  ChooseAdaptiveFilter(rows, rowBytes, bpp, c.pngBits, c.sourceBits);
  EXPECT_EQ(rows.Best()[0], c.expectedType);
  // The chosen bytes are those of the fixed mode of that filter.
  TRowBlock fixed(rowBytes);
  std::memcpy(fixed.Current(), c.row.data(), length);
  std::memcpy(fixed.Prior(), c.prior.data(), length);
  // Fixed modes 1 to 5 force types 0 to 4, as FixedModesComputeOnlyTheirFilter shows.
  FilterRow(fixed, c.expectedType + 1, rowBytes, bpp, c.pngBits, c.sourceBits);
  EXPECT_EQ(Bytes(rows.Best(), rows.Best() + rowBytes), Bytes(fixed.Best(), fixed.Best() + rowBytes));
}

// The predicates state the rules. Filters are tried in the order None, Sub, Up, Average, Paeth,
// and the first to score -1 is taken at once, ending the choice. Otherwise a later filter replaces
// the best only with a strictly higher score, so a tie keeps the earlier one. For 8-bit rows
// None's score is doubled before the comparison, and 4-bit sources keep None without trying Sub.
TEST(AdaptiveFilter, EachBranchOfTheChoice) {
  using S = std::array<std::int64_t, 5>;
  // True when no filter from index from onwards scores -1, so the score comparison decides rather
  // than the -1 shortcut.
  const auto noneOfLaterMinusOne = [](const S& s, int from) {
    for (int i = from; i < 5; ++i)
      if (s[static_cast<std::size_t>(i)] == -1) return false;
    return true;
  };
  const ChoiceCase cases[] = {
      {"None taken at once on -1 although Up also gives -1",
       24,
       24,
       {0, 1, 2, 1, 1, 7, 1, 0, 1, 0, 1, 2, 2, 1, 2, 1, 1, 5, 1, 0, 4, 0, 2, 3},
       {0, 3, 6, 3, 0, 6, 6, 0, 0, 0, 6, 0, 0, 6, 3, 0, 0, 3, 0, 3, 3, 0, 6, 3},
       [](const S& s) { return s[0] == -1 && s[2] == -1; },
       0},
      {"four-bit sources stop at None although Sub gives -1",
       4,
       4,
       {4, 1, 5, 3, 4, 9, 6, 8, 8, 10, 11, 12, 13, 13, 14, 19, 16, 21, 19, 20, 21, 24, 22, 23},
       {3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 0, 0, 0, 3, 3, 0},
       [](const S& s) { return s[0] != -1 && s[1] == -1; },
       0},
      {"8-bit: doubled None beats a better Sub",
       8,
       8,
       {61, 7, 22, 67, 12, 28, 12, 15, 16, 32, 78, 26, 30, 47, 79, 121, 90, 48, 133, 117, 42, 86, 121, 58},
       {51, 69, 39, 60, 57, 9, 39, 42, 15, 24, 57, 54, 54, 3, 42, 75, 48, 27, 75, 57, 39, 27, 63, 15},
       [&](const S& s) {
         return noneOfLaterMinusOne(s, 0) && s[1] > s[0] && s[1] < 2 * s[0] && s[2] < 2 * s[0] && s[3] < 2 * s[0] &&
                s[4] < 2 * s[0];
       },
       0},
      {"24-bit: the same kind of row is not doubled, Sub wins",
       24,
       24,
       {3, 14, 10, 13, 37, 12, 15, 1, 6, 22, 3, 1, 36, 5, 8, 7, 7, 13, 9, 13, 1, 5, 1, 7},
       {27, 9, 39, 3, 27, 0, 3, 30, 21, 21, 3, 3, 30, 6, 21, 27, 6, 15, 27, 0, 18, 36, 21, 18},
       [&](const S& s) {
         return noneOfLaterMinusOne(s, 0) && s[1] > s[0] && s[1] < 2 * s[0] && s[1] >= s[2] && s[1] >= s[3] &&
                s[1] >= s[4];
       },
       1},
      {"a Sub score equal to None keeps None",
       24,
       24,
       {14, 5, 14, 14, 23, 19, 49, 27, 69, 18, 80, 29, 67, 31, 45, 32, 33, 37, 45, 55, 42, 50, 45, 86},
       {39, 24, 30, 48, 39, 3, 21, 45, 45, 18, 45, 0, 42, 24, 36, 42, 48, 15, 0, 0, 18, 18, 30, 30},
       [&](const S& s) {
         return noneOfLaterMinusOne(s, 0) && s[1] == s[0] && s[2] <= s[0] && s[3] <= s[0] && s[4] <= s[0];
       },
       0},
      {"the first -1 ends the choice (Up before Average)",
       24,
       24,
       {5, 76, 12, 8, 84, 20, 16, 92, 23, 20, 92, 31, 21, 94, 32, 27, 102, 40, 29, 104, 46, 29, 107, 47},
       {3, 74, 12, 7, 82, 19, 14, 91, 22, 17, 90, 30, 19, 92, 32, 27, 100, 37, 29, 104, 44, 28, 107, 44},
       [&](const S& s) { return s[0] != -1 && s[1] != -1 && s[2] == -1 && s[3] == -1; },
       2},
      {"-1 on Average is taken over better-scored earlier rows",
       24,
       24,
       {2, 3, 2, 3, 7, 6, 0, 10, 9, 9, 3, 9, 0, 11, 3, 3, 5, 4, 3, 1, 3, 2, 1, 3},
       {0, 3, 6, 0, 6, 6, 3, 9, 6, 9, 3, 6, 0, 9, 6, 9, 3, 3, 9, 0, 9, 9, 6, 6},
       [](const S& s) { return s[0] != -1 && s[1] != -1 && s[2] != -1 && s[3] == -1; },
       3},
      {"a strictly better later filter replaces the best",
       24,
       24,
       {2, 1, 10, 5, 9, 6, 7, 13, 8, 10, 10, 11, 20, 15, 15, 15, 18, 17, 20, 20, 22, 23, 24, 25},
       {0, 0, 6, 0, 3, 0, 0, 6, 6, 3, 0, 6, 6, 0, 3, 0, 0, 3, 3, 0, 3, 0, 0, 0},
       [&](const S& s) {
         return noneOfLaterMinusOne(s, 0) && s[4] > s[0] && s[4] > s[1] && s[4] > s[2] && s[4] > s[3];
       },
       4},
  };
  for (const ChoiceCase& c : cases) CheckChoice(c);
}

// Modes outside 1 to 5, here 6 and 200, fall back to None.
TEST(AdaptiveFilter, FixedModesComputeOnlyTheirFilter) {
  const Bytes row = {10, 20, 30, 40, 50, 60, 5};
  const Bytes prior = {1, 2, 3, 250, 5, 6, 200};
  for (const auto& [mode, type] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3}, std::pair{5, 4},
                                   std::pair{6, 0}, std::pair{200, 0}}) {
    TRowBlock rows(8);
    std::memcpy(rows.Current(), row.data(), row.size());
    std::memcpy(rows.Prior(), prior.data(), prior.size());
    FilterRow(rows, mode, 8, 3, 24, 24);
    EXPECT_EQ(rows.Best()[0], type) << mode;
  }
}

// The capacity is rowSize + 8 rounded up to a multiple of 32: 1 gives 32, 25 and 32 give 64, and
// 1000 gives 1024. Every piece, the histogram included, must start on a 32-byte boundary.
TEST(RowBlock, PiecesAreAlignedTo32BytesAndHoldTheRoundedRowSize) {
  for (const std::size_t rowSize : {1u, 25u, 32u, 1000u}) {
    TRowBlock rows(rowSize);
    EXPECT_EQ(rows.RowCapacity(), (rowSize + 39) & ~std::size_t{31});
    for (const void* piece : {static_cast<const void*>(rows.Current()), static_cast<const void*>(rows.Prior()),
                              static_cast<const void*>(rows.Best()), static_cast<const void*>(rows.Trial()),
                              static_cast<const void*>(rows.Histogram().data())})
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 32, 0u);
  }
}

// Levels 0 to 9 pass through unchanged, and every other value becomes -1, zlib's
// Z_DEFAULT_COMPRESSION.
TEST(DeflateLevel, LevelsOutsideZeroToNineMeanZlibsDefault) {
  for (const auto& [setting, level] : {std::pair{0, 0}, std::pair{9, 9}, std::pair{5, 5}, std::pair{-1, -1},
                                       std::pair{10, -1}, std::pair{-7, -1}, std::pair{100, -1}})
    EXPECT_EQ(DeflateLevel(setting), level) << setting;
}

// Random bytes hardly compress, so 300000 of them fill many output buffers.
Bytes RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Inflates one whole zlib stream into a 1 MiB buffer, which is enough for the 300000-byte inputs.
// size comes back as the number of bytes written.
Bytes InflateAll(const Bytes& compressed) {
  Bytes out(1 << 20);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
  out.resize(size);
  return out;
}

// requested is the buffer size asked of Init. Sizes from 1 to 262143 are used as given, while 0,
// negative sizes and 262144 all become 32768. Every callback but the last must receive exactly one
// full buffer, and the last receives the rest, at least one byte.
TEST(DeflateRowWriter, EmptiesTheBufferOnlyWhenFullAndOnceAtTheEnd) {
  struct Case {
    int requested, used;
  };
  for (const Case c :
       {Case{256, 256}, Case{1000, 1000}, Case{0, 32768}, Case{-5, 32768}, Case{262144, 32768}, Case{262143, 262143}}) {
    std::vector<std::size_t> sizes;
    Bytes joined;
    TDeflateRowWriter writer([&](std::span<const std::uint8_t> data) {
      sizes.push_back(data.size());
      joined.insert(joined.end(), data.begin(), data.end());
      return 0;
    });
    // Level 0 stores without compressing, so the output is a little larger than the input and the
    // buffer fills many times.
    ASSERT_EQ(writer.Init(0, c.requested), 0);
    const Bytes input = RandomBytes(300000, 3);
    ASSERT_EQ(writer.Feed(input.data(), input.size()), 0);
    ASSERT_EQ(writer.Finish(), 0);
    ASSERT_FALSE(sizes.empty());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
      EXPECT_EQ(sizes[i], static_cast<std::size_t>(c.used)) << c.requested;
    EXPECT_GE(sizes.back(), 1u);
    EXPECT_LE(sizes.back(), static_cast<std::size_t>(c.used));
    EXPECT_EQ(InflateAll(joined), input);
  }
}

// Feed and Finish fail on a writer that was never initialised, and Release may be called twice.
// 100000 random bytes overflow a 256-byte buffer, so the callback runs during Feed, and its
// nonzero result 7 is returned unchanged. Level 42 makes Init return -1 and leaves the writer
// uninitialised.
TEST(DeflateRowWriter, ReportsFailuresAsNegativeOrTheCallbacksResult) {
  TDeflateRowWriter idle([](std::span<const std::uint8_t>) { return 0; });
  const Bytes input = RandomBytes(1000, 4);
  EXPECT_LT(idle.Feed(input.data(), input.size()), 0);  // not initialised
  EXPECT_EQ(idle.Finish(), -1);
  idle.Release();
  idle.Release();

  TDeflateRowWriter refusing([](std::span<const std::uint8_t>) { return 7; });
  const Bytes large = RandomBytes(100000, 5);
  ASSERT_EQ(refusing.Init(0, 256), 0);
  EXPECT_EQ(refusing.Feed(large.data(), large.size()), 7);

  TDeflateRowWriter badLevel([](std::span<const std::uint8_t>) { return 0; });
  EXPECT_EQ(badLevel.Init(42, 256), -1);
  EXPECT_LT(badLevel.Feed(input.data(), input.size()), 0);
}

// After Finish the same writer accepts a new Init. Each round's output must inflate on its own, so
// nothing from the first round may carry over.
TEST(DeflateRowWriter, CanBeReinitialisedAfterFinishing) {
  Bytes joined;
  TDeflateRowWriter writer([&](std::span<const std::uint8_t> data) {
    joined.insert(joined.end(), data.begin(), data.end());
    return 0;
  });
  for (int round = 0; round < 2; ++round) {
    joined.clear();
    ASSERT_EQ(writer.Init(9, 4096), 0);
    const Bytes input = RandomBytes(5000, static_cast<unsigned>(round));
    ASSERT_EQ(writer.Feed(input.data(), input.size()), 0);
    ASSERT_EQ(writer.Finish(), 0);
    EXPECT_EQ(InflateAll(joined), input);
  }
}

}  // namespace
}  // namespace talvo
