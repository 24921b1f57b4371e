// The canvas's text on Windows, set by GDI: measured as GDI measures the same
// font, drawn in the exact colours with an opaque or a clear background.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/Canvas.h"

// Last: its macros (CF_BITMAP and more) would clash with names above.
#include <windows.h>
#undef TextOut  // the canvas method, not GDI's TextOutW

namespace talvo {
namespace {

const std::string kStamp = "(C)QELM 2000,2005";

std::unique_ptr<TBitmap> BlackBitmap(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetSize(width, height);
  return bitmap;
}

int CountOf(const TBitmap& bitmap, TColor color, const TRect& area) {
  int count = 0;
  for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, bitmap.Height()); ++y)
    for (int x = std::max(area.Left, 0); x < std::min(area.Right, bitmap.Width()); ++x)
      count += bitmap.Pixel(x, y) == color ? 1 : 0;
  return count;
}

// What GDI itself says for a bold font of pixelHeight: the extent of text and the cell height.
SIZE GdiExtent(const wchar_t* face, int pixelHeight, const std::wstring& text) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HFONT font = ::CreateFontW(-pixelHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  HGDIOBJ previous = ::SelectObject(dc, font);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  extent.cy = metrics.tmHeight;
  ::SelectObject(dc, previous);
  ::DeleteObject(font);
  ::DeleteDC(dc);
  return extent;
}

TEST(GdiText, TheCellIsWhatGdiMeasuresForNinePointsAtThePixelDensity) {
  const struct {
    int pixelsPerInch;
    int pixelHeight;  // round(9 * ppi / 72)
  } cases[] = {{96, 12}, {120, 15}, {144, 18}, {192, 24}};
  TBitmap bitmap;
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font.Name = "MS UI Gothic";
  canvas.Font.Size = 9;
  canvas.Font.Bold = true;
  int previousWidth = 0;
  for (const auto& c : cases) {
    canvas.Font.PixelsPerInch = c.pixelsPerInch;
    const TSize cell = canvas.TextExtent(kStamp);
    const SIZE gdi = GdiExtent(L"MS UI Gothic", c.pixelHeight, L"(C)QELM 2000,2005");
    EXPECT_EQ(cell.cx, gdi.cx) << c.pixelsPerInch;
    EXPECT_EQ(cell.cy, gdi.cy) << c.pixelsPerInch;
    EXPECT_GT(cell.cx, previousWidth) << c.pixelsPerInch;
    previousWidth = cell.cx;
  }
  EXPECT_EQ(canvas.TextExtent("").cx, 0);
  // Japanese text and malformed UTF-8 are measured, not refused.
  EXPECT_GT(canvas.TextExtent("写真の著作権").cx, 0);
  EXPECT_GT(canvas
                .TextExtent("a\xFF"
                            "b")
                .cx,
            0);
}

TEST(GdiText, OpaqueTextFillsItsCellAndInksInTheExactColour) {
  const TColor brush = RGBColor(250, 20, 20), ink = RGBColor(10, 10, 240);
  auto bitmap = BlackBitmap(200, 40);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Font.Name = "MS UI Gothic";
  canvas.Font.Bold = true;
  canvas.Font.Color = ink;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = brush;
  canvas.TextOut(7, 5, kStamp);
  const TSize cell = canvas.TextExtent(kStamp);
  const TRect inside{7, 5, 7 + cell.cx, 5 + cell.cy};
  EXPECT_GT(CountOf(*bitmap, ink, inside), cell.cx);        // solid strokes of the bold face
  EXPECT_GT(CountOf(*bitmap, brush, inside), cell.cx * 2);  // the background around them
  EXPECT_EQ(CountOf(*bitmap, clBlack, inside), 0);          // nothing of the cell left unpainted
  EXPECT_EQ(CountOf(*bitmap, brush, {0, 0, 200, 40}), CountOf(*bitmap, brush, inside));  // no fill outside
}

TEST(GdiText, ClearTextLeavesTheBackgroundAndNoColourDrawsNothing) {
  auto bitmap = BlackBitmap(200, 40);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Font.Name = "MS UI Gothic";
  canvas.Font.Bold = true;
  canvas.Font.Color = clWhite;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Brush.Color = RGBColor(255, 0, 0);
  canvas.TextOut(3, 3, kStamp);
  const TSize cell = canvas.TextExtent(kStamp);
  EXPECT_EQ(CountOf(*bitmap, RGBColor(255, 0, 0), {0, 0, 200, 40}), 0);
  EXPECT_GT(CountOf(*bitmap, clWhite, {3, 3, 3 + cell.cx, 3 + cell.cy}), cell.cx);
  const int black = CountOf(*bitmap, clBlack, {3, 3, 3 + cell.cx, 3 + cell.cy});
  EXPECT_GT(black, cell.cx * cell.cy / 2);

  auto untouched = BlackBitmap(200, 40);
  untouched->Canvas().Font.Color = clNone;
  untouched->Canvas().Brush.Style = TBrushStyle::bsClear;
  untouched->Canvas().TextOut(3, 3, kStamp);
  EXPECT_EQ(CountOf(*untouched, clBlack, {0, 0, 200, 40}), 200 * 40);
}

}  // namespace
}  // namespace talvo
