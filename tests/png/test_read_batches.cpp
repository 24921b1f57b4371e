// The decoder inflates rows in batches: when the image data breaks inside a
// batch, the rows that came out whole are still placed and no later row is.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "png/PngMessages.h"
#include "support/png/PngBuilder.h"

namespace talvo {
namespace {

using test::Bytes;
using test::PngBuilder;

constexpr int kWidth = 1000;  // 3001-byte rows: batches of many rows, several batches
constexpr int kHeight = 300;
constexpr std::size_t kRowLength = 3 * kWidth + 1;

// Random RGB rows behind every filter type in turn.
Bytes FilteredRows() {
  std::mt19937 random(7);
  Bytes raw(kRowLength * kHeight);
  for (std::size_t y = 0; y < kHeight; ++y) {
    raw[y * kRowLength] = static_cast<std::uint8_t>(y % 5);
    for (std::size_t i = 1; i < kRowLength; ++i) raw[y * kRowLength + i] = static_cast<std::uint8_t>(random());
  }
  return raw;
}

Bytes PngOf(const Bytes& zlibData) {
  return PngBuilder().Header(kWidth, kHeight, 8, 2).Chunk("IDAT", zlibData).End().bytes;
}

// Rows a complete inflate of data gives before it runs out.
int WholeRowsIn(const Bytes& zlibData) {
  Bytes out(kRowLength * kHeight);
  z_stream z{};
  inflateInit(&z);
  z.next_in = const_cast<Bytef*>(zlibData.data());
  z.avail_in = static_cast<uInt>(zlibData.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_SYNC_FLUSH);
  inflateEnd(&z);
  return static_cast<int>(z.total_out / kRowLength);
}

TEST(DecodeBatches, RowsBeforeABreakArePlacedAndNoneAfterIt) {
  const Bytes raw = FilteredRows();
  TDUVOZA whole;
  test::Decode(PngOf(test::Deflate(raw)), whole);
  ASSERT_EQ(whole.Height(), kHeight);

  Bytes badFilter = raw;
  badFilter[150 * kRowLength] = 7;
  const Bytes full = test::Deflate(raw);
  const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() * 3 / 5));
  struct Case {
    const char* what;
    Bytes zlibData;
    int placedRows;
  };
  const Case cases[] = {{"image data cut short", cut, WholeRowsIn(cut)},
                        {"filter type 7 in row 150", test::Deflate(badFilter), 150}};
  for (const Case& c : cases) {
    ASSERT_GT(c.placedRows, 100) << c.what;
    ASSERT_LT(c.placedRows, kHeight) << c.what;
    TDUVOZA broken;
    EXPECT_EQ(test::DecodeMessage(PngOf(c.zlibData)), messages::kPngReadImageError) << c.what;
    EXPECT_THROW(test::Decode(PngOf(c.zlibData), broken), EDUVOZA);
    ASSERT_EQ(broken.Height(), kHeight) << c.what;
    const auto rowBytes = static_cast<std::size_t>(3 * kWidth);
    for (int y = 0; y < c.placedRows; ++y)
      ASSERT_TRUE(
          std::equal(broken.Bitmap().ScanLine(y), broken.Bitmap().ScanLine(y) + rowBytes, whole.Bitmap().ScanLine(y)))
          << c.what << ": row " << y;
    EXPECT_FALSE(std::equal(broken.Bitmap().ScanLine(c.placedRows), broken.Bitmap().ScanLine(c.placedRows) + rowBytes,
                            whole.Bitmap().ScanLine(c.placedRows)))
        << c.what << ": the row at the break was placed";
  }
}

}  // namespace
}  // namespace talvo
