#pragma once
// The drawing surface of a bitmap: font, brush, text measurement and output,
// rectangle fill and stretch drawing.
#include <memory>
#include <string>

#include "platform/image/Color.h"
#include "platform/image/Geometry.h"

namespace talvo {

class TBitmap;
class TFontEngine;
class TGraphic;
struct TFontRequest;

enum class TBrushStyle { bsSolid, bsClear };

struct TFont {
  std::string Name = "MS UI Gothic";
  int Size = 9;  // points; pixel height of the character = round(Size * PixelsPerInch / 72)
  bool Bold = false;
  TColor Color = clBlack;
  int PixelsPerInch = 96;
};

struct TBrush {
  TBrushStyle Style = TBrushStyle::bsSolid;
  TColor Color = clWhite;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& target);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont Font;
  TBrush Brush;

  TBitmap& Target() { return target_; }

  // Size of the text cell of a UTF-8 string: advance width by ascent plus descent.
  TSize TextExtent(const std::string& text);
  // Draws text with the cell's top-left corner at (x, y), clipped to the
  // bitmap; a solid brush fills the cell first, a clear brush leaves it.
  // Negative positions are allowed. Colours of clNone draw nothing.
  void TextOut(int x, int y, const std::string& text);
  // Fills the rectangle (clipped) with the brush colour; a clear brush
  // paints nothing.
  void FillRect(const TRect& rect);
  // Scales the whole graphic into the rectangle.
  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  // Scales a bitmap of any format into the rectangle (nearest neighbour),
  // clipped; indexed targets take the nearest palette entries. A transparent
  // source with a transparent colour leaves the pixels of that colour alone.
  // An empty or inverted rectangle draws nothing.
  void StretchBitmap(const TRect& rect, const TBitmap& source);

 private:
  TFontEngine& Engine();
  TFontRequest FontRequest() const;

  TBitmap& target_;
  std::unique_ptr<TFontEngine> engine_;  // opened on the first text operation
};

}  // namespace talvo
