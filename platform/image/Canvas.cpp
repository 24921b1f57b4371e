/*
 * Carries out TCanvas drawing on one target bitmap. Text goes through a font engine that is
 * created on first use; FontRequest turns the point size into pixels. Fills go through ResolveInk.
 * StretchBitmap maps each target pixel to its nearest source pixel and caches inks for indexed
 * targets. TextOut always calls NotifyChanged, while FillRect and StretchBitmap call it only when
 * they paint.
 */
#include "platform/image/Canvas.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/text/FontEngine.h"
#include "platform/text/TextRaster.h"

namespace talvo {
namespace {

constexpr int kPointsPerInch = 72;

// For each target position in [first, last) of a span of targetLength
// pixels starting at origin, the source position whose centre is nearest.
std::vector<int> NearestSourcePositions(int origin, int targetLength, int first, int last, int sourceLength) {
  std::vector<int> positions;
  positions.reserve(static_cast<std::size_t>(last - first));
  for (int t = first; t < last; ++t) {
    // Centres are doubled so they stay whole numbers; 64-bit math keeps centre times sourceLength
    // from overflowing.
    const std::int64_t centre = 2 * static_cast<std::int64_t>(t - origin) + 1;
    // Example: origin 0, targetLength 4, sourceLength 2 gives centres 1, 3, 5, 7, which map to
    // 2/8, 6/8, 10/8 and 14/8 and truncate to 0, 0, 1, 1.
    positions.push_back(static_cast<int>(centre * sourceLength / (2 * static_cast<std::int64_t>(targetLength))));
  }
  return positions;
}

// Inks for source colours on one target; indexed targets remember each
// colour's nearest entry.
class InkCache {
 public:
  explicit InkCache(const TBitmap& target) : target_(target), indexed_(IsIndexed(target.PixelFormat())) {}
  TInk For(TColor color) {
    // For a non-indexed target the colour is used as is, with index 0.
    if (!indexed_) return {color, 0};
    auto found = cache_.find(color);
    // ResolveInk runs once for each distinct colour; repeats reuse the cached ink.
    if (found == cache_.end()) found = cache_.emplace(color, ResolveInk(target_, color)).first;
    return found->second;
  }

 private:
  const TBitmap& target_;
  bool indexed_;
  std::unordered_map<TColor, TInk> cache_;
};

}  // namespace

TCanvas::TCanvas(TBitmap& target) : target_(target) {}
TCanvas::~TCanvas() = default;

TFontEngine& TCanvas::Engine() {
  // The engine is built only when text is first measured or drawn.
  if (!engine_) engine_ = std::make_unique<TFontEngine>();
  return *engine_;
}

TFontRequest TCanvas::FontRequest() const {
  // Example: 9 points at 96 pixels per inch gives 9 * 96 / 72 = 12 pixels.
  const auto pixels = std::lround(static_cast<double>(Font.Size) * Font.PixelsPerInch / kPointsPerInch);
  return {Font.Name, Font.Bold, static_cast<int>(pixels)};
}

TSize TCanvas::TextExtent(const std::string& text) { return Engine().Measure(FontRequest(), text); }

void TCanvas::TextOut(int x, int y, const std::string& text) {
  const TCoverageMask ink = Engine().Render(FontRequest(), text);
  // The brush fills the whole text cell before the glyph coverage is drawn over it.
  if (Brush.Style == TBrushStyle::bsSolid && Brush.Color != clNone)
    FillRectangle(target_, {x, y, x + ink.Cell.cx, y + ink.Cell.cy}, ResolveInk(target_, Brush.Color));
  if (Font.Color != clNone) DrawCoverage(target_, ink, x, y, ResolveInk(target_, Font.Color));
  target_.NotifyChanged();
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid || Brush.Color == clNone) return;
  FillRectangle(target_, rect, ResolveInk(target_, Brush.Color));
  target_.NotifyChanged();
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) { graphic.Draw(*this, rect); }

void TCanvas::StretchBitmap(const TRect& rect, const TBitmap& source) {
  // Returns early without calling NotifyChanged.
  if (source.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  const TRect area = ClipToBitmap(target_, rect);
  if (area.Width() <= 0) return;

  // Drawing a bitmap onto itself reads from a snapshot.
  std::unique_ptr<TBitmap> snapshot;
  const TBitmap* from = &source;
  // Without a copy, scaling would read pixels that this loop has already overwritten.
  if (from == &target_) {
    snapshot = std::make_unique<TBitmap>();
    snapshot->Assign(source);
    from = snapshot.get();
  }
  const bool skipTransparent = from->Transparent() && from->TransparentColor() != clNone;
  // The transparent colour is resolved against the source bitmap, and each source pixel is then
  // compared with it.
  const TColor transparent = skipTransparent ? ResolveInk(*from, from->TransparentColor()).Color : clNone;

  // Positions cover only the clipped area and are indexed by their offset from area.Left and
  // area.Top.
  const auto columns = NearestSourcePositions(rect.Left, rect.Width(), area.Left, area.Right, from->Width());
  const auto rows = NearestSourcePositions(rect.Top, rect.Height(), area.Top, area.Bottom, from->Height());
  const TPixelFormat format = target_.PixelFormat();
  InkCache inks(target_);
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint8_t* row = target_.ScanLine(y);
    const int sourceRow = rows[static_cast<std::size_t>(y - area.Top)];
    for (int x = area.Left; x < area.Right; ++x) {
      const TColor color = from->Pixel(columns[static_cast<std::size_t>(x - area.Left)], sourceRow);
      if (skipTransparent && color == transparent) continue;
      PutPixel(row, x, format, inks.For(color));
    }
  }
  target_.NotifyChanged();
}

}  // namespace talvo
