/*
 * Checks font lookup, text measuring and TextOut on bitmaps of several pixel formats, mostly with
 * a fixed ASCII stamp in a bold 9-point Japanese face. FindFontFile and InstallFontAliases are
 * checked directly and through fontconfig's own matching; TextExtent is checked against
 * per-character sums, point-to-pixel sizes and synthetic bold. TextOut tests draw the stamp, then
 * scan pixels with BoundsOf, CountOf and Clip to find where the brush and the ink landed and which
 * colours they took. The expected families assume the IPA and DejaVu fonts are installed.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Canvas.h"
#include "platform/text/FontSetup.h"
#include "platform/text/freetype/FontConfig.h"

namespace talvo {
namespace {

// The stamp is plain ASCII, 17 bytes and 17 characters, so its byte count is also its glyph count.
const std::string kStamp = "(C)QELM 2000,2005";

std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int width, int height, const TPalette& palette = {}) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  if (!palette.Empty()) bitmap->SetPalette(palette);
  bitmap->SetSize(width, height);  // every pixel 0: black, or palette entry 0
  return bitmap;
}

TPalette MakePalette(std::vector<TColor> colors) {
  std::vector<TPaletteEntry> entries;
  for (TColor c : colors) entries.push_back({RedOf(c), GreenOf(c), BlueOf(c), 0});
  return TPalette(std::move(entries));
}

// Bounding box of the pixels whose colour is exactly color; empty when none.
TRect BoundsOf(const TBitmap& bitmap, TColor color) {
  // The box starts inverted, Left at the width and Right at 0, so the first match sets it; with no
  // match Left stays at least Right and an empty TRect comes back.
  TRect box{bitmap.Width(), bitmap.Height(), 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) == color)
        box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
  return box.Left < box.Right ? box : TRect{};
}

int CountOf(const TBitmap& bitmap, TColor color, const TRect& area) {
  int count = 0;
  // The area is clipped to the bitmap, so areas reaching past an edge or starting negative count
  // only the pixels inside.
  for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, bitmap.Height()); ++y)
    for (int x = std::max(area.Left, 0); x < std::min(area.Right, bitmap.Width()); ++x)
      count += bitmap.Pixel(x, y) == color ? 1 : 0;
  return count;
}

TRect Clip(const TRect& r, int width, int height) {
  // Nothing left gives an empty TRect, matching BoundsOf's empty result: a cell placed at x
  // -cell.cx ends at 0 and clips to nothing.
  const TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width), std::min(r.Bottom, height)};
  return c.Left < c.Right && c.Top < c.Bottom ? c : TRect{};
}

void UseStampFont(TCanvas& canvas, TColor text) {
  // This name resolves to IPAPGothic with a synthetic bold, as the first font test checks, which
  // the measuring and drawing tests rely on.
  canvas.Font.Name = "MS UI Gothic";
  canvas.Font.Size = 9;
  canvas.Font.Bold = true;
  canvas.Font.Color = text;
}

TEST(CanvasFonts, WindowsJapaneseFaceNamesReachTheIpaGothicFaces) {
  struct Case {
    std::string name;
    std::string family;
  };
  // Full-width and ASCII spellings of the same name reach the same family.
  const Case cases[] = {
      {"MS UI Gothic", "IPAPGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
      {"MS Gothic", "IPAGothic"},     {"ＭＳ ゴシック", "IPAGothic"},
  };
  for (const auto& c : cases) {
    for (bool bold : {false, true}) {
      const TFontFile file = FindFontFile(c.name, bold);
      EXPECT_EQ(file.Family, c.family) << c.name;
      // The IPA faces have no bold of their own.
      EXPECT_EQ(file.SyntheticBold, bold) << c.name;
    }
  }
}

TEST(CanvasFonts, RealBoldFacesAreUsedAndUnknownNamesFallBack) {
  const TFontFile dejavu = FindFontFile("DejaVu Sans", true);
  EXPECT_EQ(dejavu.Family, "DejaVu Sans");
  EXPECT_FALSE(dejavu.SyntheticBold);
  // A real bold face is a separate file from the regular one.
  EXPECT_NE(dejavu.Path, FindFontFile("DejaVu Sans", false).Path);
  // Unknown and empty names still resolve to a font file, and a canvas using such a name still
  // measures text wider than 0.
  for (const std::string name : {"No Such Face At All", ""}) EXPECT_FALSE(FindFontFile(name, false).Path.empty());

  TBitmap bitmap;
  bitmap.Canvas().Font.Name = "No Such Face At All";
  EXPECT_GT(bitmap.Canvas().TextExtent(kStamp).cx, 0);
}

TEST(CanvasFonts, InstalledAliasesServeEveryFontconfigClientInTheProcess) {
  EXPECT_TRUE(InstallFontAliases());
  // A second install must succeed too.
  EXPECT_TRUE(InstallFontAliases());
  for (const char* name : {"MS UI Gothic", "ＭＳ Ｐゴシック"}) {
    FcPattern* pattern = FcPatternCreate();
    ASSERT_NE(pattern, nullptr);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    // Passing nullptr uses fontconfig's current configuration, showing the aliases reach any
    // fontconfig client and not only FindFontFile.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr);
    FcChar8* family = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), "IPAPGothic") << name;
    // FcFontMatch returns a new pattern the caller owns, so both are destroyed each round.
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
}

TEST(CanvasMeasure, SizeIsPointsAtThePixelDensity) {
  TBitmap bitmap;
  TCanvas& canvas = bitmap.Canvas();
  UseStampFont(canvas, clBlack);
  const TSize at96 = canvas.TextExtent(kStamp);
  // IPAPGothic: Windows ascent 1802 and descent 401 of 2048 units, at a
  // 12-pixel em: 10.56 -> 11 and 2.35 -> 2.
  EXPECT_EQ(at96.cy, 13);
  canvas.Font.Size = 12;
  // Points times PixelsPerInch / 72 gives the em in pixels: 9 at 96 and 12 at 72 both make 12
  // pixels, so the extent must match.
  canvas.Font.PixelsPerInch = 72;
  EXPECT_EQ(canvas.TextExtent(kStamp), at96);
  canvas.Font.Size = 9;
  canvas.Font.PixelsPerInch = 120;  // 15-pixel em
  const TSize at120 = canvas.TextExtent(kStamp);
  EXPECT_GT(at120.cx, at96.cx);
  EXPECT_GT(at120.cy, at96.cy);
}

TEST(CanvasMeasure, CellIsSummedAdvancesByAscentPlusDescent) {
  TBitmap bitmap;
  TCanvas& canvas = bitmap.Canvas();
  for (const std::string face : {"MS UI Gothic", "DejaVu Sans"}) {
    canvas.Font.Name = face;
    for (bool bold : {false, true}) {
      canvas.Font.Bold = bold;
      const TSize whole = canvas.TextExtent(kStamp);
      // No kerning: "AV" and "To" are as wide as their letters apart.
      for (const std::string& pair : {std::string("AV"), std::string("To"), kStamp}) {
        int sum = 0;
        for (char ch : pair) sum += canvas.TextExtent(std::string(1, ch)).cx;
        EXPECT_EQ(canvas.TextExtent(pair).cx, sum) << face << " " << pair;
      }
      // Height is the same font cell for every text, even empty, descender or Japanese text.
      for (const std::string text : {"", "A", "gj", "さんぷるぅ"})
        EXPECT_EQ(canvas.TextExtent(text).cy, whole.cy) << face << " " << text;
      EXPECT_EQ(canvas.TextExtent("").cx, 0);
    }
  }
}

TEST(CanvasMeasure, SyntheticBoldWidensEveryGlyphByAWholePixel) {
  TBitmap bitmap;
  TCanvas& canvas = bitmap.Canvas();
  UseStampFont(canvas, clBlack);
  canvas.Font.Bold = false;
  const TSize regular = canvas.TextExtent(kStamp);
  canvas.Font.Bold = true;
  const TSize bold = canvas.TextExtent(kStamp);
  // Synthetic bold adds one pixel per glyph, so the 17-byte stamp grows by 17 pixels while its
  // height stays.
  EXPECT_EQ(bold.cx, regular.cx + static_cast<int>(kStamp.size()));
  EXPECT_EQ(bold.cy, regular.cy);
}

TEST(CanvasMeasure, MalformedUtf8CountsAsReplacementCharacters) {
  TBitmap bitmap;
  TCanvas& canvas = bitmap.Canvas();
  // U+FFFD in UTF-8; each bad byte must measure as this width.
  const int replacement = canvas.TextExtent("\xEF\xBF\xBD").cx;
  EXPECT_GT(replacement, 0);
  // A stray continuation byte, a truncated sequence, an overlong slash and a
  // surrogate: one replacement for each byte that cannot start a character.
  EXPECT_EQ(canvas.TextExtent("\x80").cx, replacement);
  EXPECT_EQ(canvas.TextExtent("A\xE3\x81").cx, canvas.TextExtent("A").cx + 2 * replacement);
  EXPECT_EQ(canvas.TextExtent("\xC0\xAF").cx, 2 * replacement);
  EXPECT_EQ(canvas.TextExtent("\xED\xA0\x80").cx, 3 * replacement);
}

// The stamp's cell, filled by a solid brush, lands exactly where asked and is
// cut at whichever bitmap edges it crosses, on 1-, 8- and 24-bit bitmaps.
TEST(CanvasTextOut, SolidCellLandsWhereAskedAndIsClippedAtEveryEdge) {
  constexpr int kWidth = 180, kHeight = 40;
  TBitmap probe;
  UseStampFont(probe.Canvas(), clBlack);
  const TSize cell = probe.Canvas().TextExtent(kStamp);
  // The places below derive from the cell, which must exceed 100 pixels for cases such as "cut at
  // the right" at kWidth - 60 to cross the edge.
  ASSERT_GT(cell.cx, 100);

  struct Place {
    const char* what;
    int x, y;
  };
  const Place places[] = {
      {"inside", 5, 5},
      {"bottom right corner rule", kWidth - cell.cx - 5, kHeight - cell.cy - 5},
      {"cut at the left", -40, 10},
      {"cut at the top", 10, -6},
      {"cut at the right", kWidth - 60, 10},
      {"cut at the bottom", 10, kHeight - 4},
      {"cut at top and left", -30, -8},
      {"cut at bottom and right", kWidth - 20, kHeight - 3},
      {"wider than the bitmap", kWidth - cell.cx - 5 - 100, 2},
      {"wholly outside", -cell.cx, 10},
  };
  // Requested colours and what the bitmap shows for them (its nearest entry).
  struct Format {
    TPixelFormat format;
    TPalette palette;
    TColor brush, shownBrush, text, shownText;
  };
  // At 1 bit the light-blue brush shows as white and the dark-red text as black, the nearer of the
  // two entries; at 8 bits each colour takes its nearest entry; at 24 bits colours are exact.
  const Format formats[] = {
      {TPixelFormat::pf1bit, MakePalette({clBlack, clWhite}), RGBColor(200, 220, 240), clWhite, RGBColor(30, 0, 0),
       clBlack},
      {TPixelFormat::pf8bit, MakePalette({clBlack, RGBColor(255, 0, 0), RGBColor(0, 0, 255), clWhite}),
       RGBColor(250, 20, 20), RGBColor(255, 0, 0), RGBColor(10, 10, 240), RGBColor(0, 0, 255)},
      {TPixelFormat::pf24bit,
       {},
       RGBColor(250, 20, 20),
       RGBColor(250, 20, 20),
       RGBColor(10, 10, 240),
       RGBColor(10, 10, 240)},
  };
  for (const auto& f : formats) {
    for (const auto& p : places) {
      auto bitmap = MakeBitmap(f.format, kWidth, kHeight, f.palette);
      TCanvas& canvas = bitmap->Canvas();
      UseStampFont(canvas, f.text);
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.Brush.Color = f.brush;
      canvas.TextOut(p.x, p.y, kStamp);
      // The solid brush paints the whole cell, so the brush colour's bounding box must equal the
      // cell cut to the bitmap.
      const TRect expected = Clip({p.x, p.y, p.x + cell.cx, p.y + cell.cy}, kWidth, kHeight);
      const std::string label = std::string(p.what) + " at " + std::to_string(StorageBits(f.format)) + " bits";
      EXPECT_EQ(BoundsOf(*bitmap, f.shownBrush), expected) << label;
      // A wholly outside cell leaves no pixels to check for text.
      if (expected.Width() == 0) continue;
      EXPECT_GT(CountOf(*bitmap, f.shownText, expected), 0) << label;
    }
  }
}

TEST(CanvasTextOut, IndexedBitmapsTakeNearestEntriesWithoutSmoothing) {
  const TPalette palette = MakePalette(
      {clBlack, RGBColor(250, 0, 0), RGBColor(0, 0, 250), RGBColor(128, 128, 128), RGBColor(125, 0, 125), clWhite});
  for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    auto bitmap = MakeBitmap(format, 160, 24, palette);
    TCanvas& canvas = bitmap->Canvas();
    // Text (0, 10, 255) is nearest entry (0, 0, 250) and the brush (255, 10, 0) nearest (250, 0,
    // 0).
    UseStampFont(canvas, RGBColor(0, 10, 255));
    canvas.Brush.Color = RGBColor(255, 10, 0);
    canvas.TextOut(2, 2, kStamp);
    const TSize cell = canvas.TextExtent(kStamp);
    int text = 0;
    for (int y = 0; y < bitmap->Height(); ++y) {
      for (int x = 0; x < bitmap->Width(); ++x) {
        const TColor c = bitmap->Pixel(x, y);
        const bool inCell = x >= 2 && x < 2 + cell.cx && y >= 2 && y < 2 + cell.cy;
        // Only the brush's and the text's entries: no blend ever picks the
        // grey or purple entries between them.
        if (inCell)
          ASSERT_TRUE(c == RGBColor(250, 0, 0) || c == RGBColor(0, 0, 250)) << x << "," << y;
        else
          ASSERT_TRUE(c == clBlack || c == RGBColor(0, 0, 250)) << x << "," << y;
        text += c == RGBColor(0, 0, 250) ? 1 : 0;
      }
    }
    // Over 100 text pixels show the text was drawn, not only the brush.
    EXPECT_GT(text, 100);
  }
}

TEST(CanvasTextOut, PaletteEntryColoursNameTheEntry) {
  // Entries 1 and 2 are equal; the nearest rule would pick 1, the entry colour picks 2.
  auto bitmap = MakeBitmap(TPixelFormat::pf8bit, 40, 20, MakePalette({clBlack, clWhite, clWhite}));
  TCanvas& canvas = bitmap->Canvas();
  canvas.Brush.Color = PaletteIndexColor(2);
  canvas.FillRect({0, 0, 4, 4});
  // PaletteIndexColor writes index 2 itself.
  EXPECT_EQ(bitmap->ScanLine(0)[0], 2);
  canvas.Brush.Color = clWhite;
  canvas.FillRect({0, 0, 4, 4});
  // Plain white picks the first of the equal entries, 1.
  EXPECT_EQ(bitmap->ScanLine(0)[0], 1);
}

TEST(CanvasTextOut, DeepBitmapsBlendTextOverWhatLiesBeneath) {
  for (TPixelFormat format :
       {TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    auto bitmap = MakeBitmap(format, 160, 24);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Brush.Color = RGBColor(0, 0, 255);
    canvas.FillRect({0, 0, 160, 24});
    if (format == TPixelFormat::pf32bit) {
      // Sets the fourth byte of pixel 20 in each row, byte 4 * 20 + 3 = 83, to 0x5A so the last
      // check shows text drawing leaves that byte as it was.
      for (int y = 0; y < 24; ++y) bitmap->ScanLine(y)[4 * 20 + 3] = 0x5A;
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    UseStampFont(canvas, clWhite);
    canvas.TextOut(2, 2, kStamp);
    int full = 0, partial = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 160; ++x) {
        const TColor c = bitmap->Pixel(x, y);
        ASSERT_EQ(BlueOf(c), 255) << "blue stays under white ink";
        // Red and green rise together, within one step of the coarser channel.
        ASSERT_LE(std::abs(RedOf(c) - GreenOf(c)), 8) << x << "," << y << " at " << StorageBits(format);
        full += c == clWhite ? 1 : 0;
        // Red strictly between 0 and 255 marks a blend of ink and background, so smoothing must
        // appear on deep bitmaps.
        partial += RedOf(c) > 0 && RedOf(c) < 255 ? 1 : 0;
      }
    }
    EXPECT_GT(full, 0) << StorageBits(format);
    EXPECT_GT(partial, 0) << StorageBits(format);
    if (format == TPixelFormat::pf32bit) {
      for (int y = 0; y < 24; ++y) EXPECT_EQ(bitmap->ScanLine(y)[4 * 20 + 3], 0x5A);
    }
  }
}

TEST(CanvasTextOut, ClearBrushLeavesTheCellAndNoColourDrawsNothing) {
  auto bitmap = MakeBitmap(TPixelFormat::pf24bit, 160, 24);
  TCanvas& canvas = bitmap->Canvas();
  UseStampFont(canvas, clWhite);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Brush.Color = RGBColor(255, 0, 0);
  canvas.TextOut(2, 2, kStamp);
  const TSize cell = canvas.TextExtent(kStamp);
  // The clear brush leaves no trace of its red anywhere.
  EXPECT_EQ(CountOf(*bitmap, RGBColor(255, 0, 0), {0, 0, 160, 24}), 0);
  const int black = CountOf(*bitmap, clBlack, {2, 2, 2 + cell.cx, 2 + cell.cy});
  // Some of the cell is inked white, but the black background still covers more than half of it.
  EXPECT_GT(black, cell.cx * cell.cy / 2);
  EXPECT_LT(black, cell.cx * cell.cy);

  auto untouched = MakeBitmap(TPixelFormat::pf24bit, 160, 24);
  // clNone as the font colour with a clear brush leaves all 160 x 24 = 3840 pixels black.
  untouched->Canvas().Font.Color = clNone;
  untouched->Canvas().Brush.Style = TBrushStyle::bsClear;
  untouched->Canvas().TextOut(2, 2, kStamp);
  EXPECT_EQ(CountOf(*untouched, clBlack, {0, 0, 160, 24}), 160 * 24);
}

TEST(CanvasTextOut, ReportsTheChangeAndDrawsOnEmptyBitmapsWithoutFailing) {
  auto bitmap = MakeBitmap(TPixelFormat::pf24bit, 20, 20);
  int changes = 0;
  bitmap->OnChange = [&](TGraphic&) { ++changes; };
  bitmap->Canvas().TextOut(0, 0, "A");
  // OnChange fires at least once for a TextOut.
  EXPECT_GE(changes, 1);

  TBitmap empty;
  EXPECT_NO_THROW(empty.Canvas().TextOut(0, 0, kStamp));
  EXPECT_TRUE(empty.Empty());
}

TEST(CanvasTextOut, SurfacesOnSeveralThreadsDrawAsOneDoesAlone) {
  auto stamp = [](TPixelFormat format) {
    auto bitmap = MakeBitmap(format, 150, 20);
    TCanvas& canvas = bitmap->Canvas();
    UseStampFont(canvas, RGBColor(255, 255, 0));
    canvas.Brush.Color = RGBColor(0, 0, 128);
    // Ten overlapping stamps from x -5 to 4, the first five cut at the left edge.
    for (int i = 0; i < 10; ++i) canvas.TextOut(i - 5, 3, kStamp);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < bitmap->Height(); ++y)
      bytes.insert(bytes.end(), bitmap->ScanLine(y), bitmap->ScanLine(y) + bitmap->RowBytes());
    return bytes;
  };
  const auto reference = stamp(TPixelFormat::pf24bit);
  std::vector<std::vector<std::uint8_t>> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of results, and all are joined before any comparison.
  for (auto& result : results) threads.emplace_back([&] { result = stamp(TPixelFormat::pf24bit); });
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, reference);
}

}  // namespace
}  // namespace talvo
