#include "app/core/StampNotice.h"

#include "platform/Canvas.h"
#include "platform/ExactColors.h"

namespace talvo {

TPoint NoticePosition(TSize picture, TSize cell, bool cornerLeft, bool cornerTop) {
  // For a 200 by 100 picture, a 90 by 12 cell and the bottom-right corner: (200 - 90 - 5, 100 - 12
  // - 5) = (105, 83).
  return TPoint{cornerLeft ? kNoticeMargin : picture.cx - cell.cx - kNoticeMargin,
                cornerTop ? kNoticeMargin : picture.cy - cell.cy - kNoticeMargin};
}

void StampNotice(TBitmap& bitmap, const KirrunSetting& setting) {
  // A transparent background has no brush colour to keep exact.
  const TColor inks[] = {setting.word_color, setting.back_trans ? clNone : setting.back_color};
  // Runs before the canvas is taken, since widening the bitmap or growing its palette happens
  // here.
  MakeColorsExact(bitmap, inks);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font.Size = kNoticeFontSize;
  canvas.Font.Color = setting.word_color;
  canvas.Font.Name = setting.font_name;
  canvas.Font.Bold = true;
  if (setting.back_trans) {
    canvas.Brush.Style = TBrushStyle::bsClear;
  } else {
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = setting.back_color;
  }
  // Measured after the font is set, so the cell matches the face, size and boldness that are
  // drawn.
  const TSize cell = canvas.TextExtent(kNoticeText);
  const TPoint at =
      NoticePosition(TSize{bitmap.Width(), bitmap.Height()}, cell, setting.corner_left, setting.corner_top);
  canvas.TextOut(at.X, at.Y, kNoticeText);
}

}  // namespace talvo
