#pragma once
// The drawing surface of a bitmap: font, brush, text measurement and output,
// rectangle fill and stretch drawing.
#include <memory>
#include <string>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace talvo {

class TBitmap;
class TGraphic;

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
  void TextOut(int x, int y, const std::string& text);
  // Fills the rectangle (clipped) with the brush colour.
  void FillRect(const TRect& rect);
  // Scales the whole graphic into the rectangle.
  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  // Scales a bitmap into the rectangle (nearest neighbour), clipped.
  void StretchBitmap(const TRect& rect, const TBitmap& source);

 private:
  struct FontEngine;
  TBitmap& target_;
  std::unique_ptr<FontEngine> engine_;
};

}  // namespace talvo
