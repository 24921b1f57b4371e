/*
 * Checks Canvas rectangle fills and stretched bitmap drawing on small bitmaps, reading every
 * result back through Pixel. Strip builds a one-row 24-bit source from colours, Blank a target of
 * any format whose untouched pixels read as black, and Row reads a row back for comparison. The
 * cases cover clipping to the target, picking the source pixel under each target pixel's centre,
 * converting between pixel formats, drawing a bitmap onto itself and leaving out a transparent
 * colour.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Canvas.h"

namespace talvo {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kGrey = RGBColor(128, 128, 128);

// A 24-bit bitmap one row high with the given colours.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& colors) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetSize(static_cast<int>(colors.size()), 1);
  // Each pixel is stored as blue, green, red in the three bytes at 3 * x.
  for (std::size_t x = 0; x < colors.size(); ++x) {
    bitmap->ScanLine(0)[3 * x] = BlueOf(colors[x]);
    bitmap->ScanLine(0)[3 * x + 1] = GreenOf(colors[x]);
    bitmap->ScanLine(0)[3 * x + 2] = RedOf(colors[x]);
  }
  return bitmap;
}

// Every pixel starts at 0; the tests expect such pixels to read back as clBlack in each format
// they use.
std::unique_ptr<TBitmap> Blank(TPixelFormat format, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  return bitmap;
}

std::vector<TColor> Row(const TBitmap& bitmap, int y) {
  std::vector<TColor> row;
  for (int x = 0; x < bitmap.Width(); ++x) row.push_back(bitmap.Pixel(x, y));
  return row;
}

TEST(CanvasFillRect, FillsTheClippedRectangleWithTheBrush) {
  struct Case {
    TRect rect;
    TRect filled;
  };
  // Rectangles are Left, Top, Right, Bottom with Right and Bottom exclusive: {-5, -5, 2, 1} is cut
  // to {0, 0, 2, 1}, {4, 3, 99, 99} to {4, 3, 6, 5}, and zero-width, inverted or wholly outside
  // rectangles fill nothing.
  const Case cases[] = {
      {{1, 1, 3, 4}, {1, 1, 3, 4}}, {{-5, -5, 2, 1}, {0, 0, 2, 1}}, {{4, 3, 99, 99}, {4, 3, 6, 5}}, {{2, 2, 2, 5}, {}},
      {{3, 3, 1, 1}, {}},           {{-9, 0, -1, 5}, {}},
  };
  for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit}) {
    for (const auto& c : cases) {
      auto bitmap = Blank(format, 6, 5);
      // White on the 16-colour palette and at 16 bits; exact at 24 bits.
      bitmap->Canvas().Brush.Color = RGBColor(248, 252, 248);
      bitmap->Canvas().FillRect(c.rect);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
          const bool inside = x >= c.filled.Left && x < c.filled.Right && y >= c.filled.Top && y < c.filled.Bottom;
          const TColor expected = !inside                           ? clBlack
                                  : format == TPixelFormat::pf24bit ? RGBColor(248, 252, 248)
                                                                    : clWhite;
          ASSERT_EQ(bitmap->Pixel(x, y), expected) << StorageBits(format) << " bits at " << x << "," << y;
        }
    }
  }
  auto bitmap = Blank(TPixelFormat::pf24bit, 6, 5);
  // A clear brush makes FillRect leave every pixel as it was.
  bitmap->Canvas().Brush.Style = TBrushStyle::bsClear;
  bitmap->Canvas().FillRect({0, 0, 6, 5});
  EXPECT_EQ(bitmap->Pixel(3, 3), clBlack);
}

TEST(CanvasStretch, NearestSourcePixelByCentre) {
  struct Case {
    std::vector<TColor> source;
    int left, right;
    std::vector<TColor> expected;
  };
  // Each target pixel takes the source pixel under its centre: stretching 2 pixels over 5, centres
  // 0.5 to 4.5 fall at source x 0.2, 0.6, 1.0, 1.4 and 1.8, giving red, red, green, green, green;
  // pixels outside left..right stay black.
  const Case cases[] = {
      {{kRed, kGreen}, 0, 4, {kRed, kRed, kGreen, kGreen}},
      {{kRed, kGreen}, 0, 5, {kRed, kRed, kGreen, kGreen, kGreen}},
      {{kRed, kGreen, kBlue, kGrey}, 0, 2, {kGreen, kGrey, clBlack, clBlack, clBlack}},
      {{kRed, kGreen, kBlue, kGrey}, -2, 2, {kBlue, kGrey, clBlack, clBlack, clBlack}},  // cut at the left
      {{kRed, kGreen, kBlue, kGrey}, 3, 7, {clBlack, clBlack, clBlack, kRed, kGreen}},   // cut at the right
      {{kRed, kGreen}, 3, 3, {clBlack, clBlack, clBlack, clBlack, clBlack}},             // empty
      {{kRed, kGreen}, 4, 1, {clBlack, clBlack, clBlack, clBlack, clBlack}},             // inverted
  };
  for (const auto& c : cases) {
    auto target = Blank(TPixelFormat::pf24bit, 5, 1);
    // Cases listing 4 colours run on a 4-pixel-wide target so Row returns 4 entries.
    if (c.expected.size() == 4) target->SetWidth(4);
    target->Canvas().StretchBitmap({c.left, 0, c.right, 1}, *Strip(c.source));
    EXPECT_EQ(Row(*target, 0), c.expected) << c.left << ".." << c.right;
  }
}

TEST(CanvasStretch, AnySourceFormatIntoAnyTargetFormat) {
  // A 2 x 2 source, each quarter filling 3 x 3 target pixels.
  auto source = Blank(TPixelFormat::pf8bit, 2, 2);
  source->SetPalette(TPalette({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {250, 250, 250, 0}}));
  // Index i goes to row i / 2, column i % 2: red top left, green top right, blue bottom left, the
  // near-white entry bottom right.
  for (int i = 0; i < 4; ++i) source->ScanLine(i / 2)[i % 2] = static_cast<std::uint8_t>(i);

  struct Case {
    TPixelFormat format;
    std::vector<TColor> quarters;
  };
  // At 1 bit red, green and blue all lie nearer black than white.
  const Case cases[] = {
      {TPixelFormat::pf1bit, {clBlack, clBlack, clBlack, clWhite}},  // nearest of black and white
      {TPixelFormat::pf4bit, {kRed, RGBColor(0, 255, 0), kBlue, clWhite}},
      {TPixelFormat::pf15bit, {kRed, kGreen, kBlue, RGBColor(255, 255, 255)}},  // 250 -> 31 -> 255
      {TPixelFormat::pf24bit, {kRed, kGreen, kBlue, RGBColor(250, 250, 250)}},
      {TPixelFormat::pf32bit, {kRed, kGreen, kBlue, RGBColor(250, 250, 250)}},
  };
  for (const auto& c : cases) {
    auto target = Blank(c.format, 6, 6);
    target->Canvas().StretchDraw({0, 0, 6, 6}, *source);
    // The quarter is (y / 3) * 2 + x / 3, so pixel (4, 1) reads quarter 1, green.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(target->Pixel(x, y), c.quarters[static_cast<std::size_t>((y / 3) * 2 + x / 3)])
            << StorageBits(c.format) << " bits at " << x << "," << y;
  }
}

TEST(CanvasStretch, DrawingABitmapOntoItselfReadsTheOriginal) {
  auto shifted = Strip({kRed, kGreen, kBlue});
  // The strip draws onto itself shifted right by one: x 2 gets green, not the red just written at
  // x 1, and x 3 lies outside the 3-pixel bitmap and is cut.
  shifted->Canvas().StretchBitmap({1, 0, 4, 1}, *shifted);
  EXPECT_EQ(Row(*shifted, 0), (std::vector<TColor>{kRed, kRed, kGreen}));
}

TEST(CanvasStretch, TransparentSourceLeavesItsTransparentColourOut) {
  auto source = Strip({kRed, kGreen, kRed, kBlue});
  source->SetTransparent(true);
  // With red as the transparent colour, the red source pixels leave the grey target showing
  // through.
  source->SetTransparentColor(kRed);
  auto target = Strip({kGrey, kGrey, kGrey, kGrey});
  target->Canvas().StretchBitmap({0, 0, 4, 1}, *source);
  EXPECT_EQ(Row(*target, 0), (std::vector<TColor>{kGrey, kGreen, kGrey, kBlue}));

  source->SetTransparent(false);
  target->Canvas().StretchBitmap({0, 0, 4, 1}, *source);
  EXPECT_EQ(Row(*target, 0), (std::vector<TColor>{kRed, kGreen, kRed, kBlue}));
}

}  // namespace
}  // namespace talvo
