/*
 * Decides which corner a click on the sample picture chooses, the corner's caption, where the
 * preview label sits in that corner, and what the background swatch shows. Each function is pure,
 * so the dialog only copies its results onto widgets.
 */
#include "app/core/SettingFormLogic.h"

namespace talvo {

bool ChooseCornerFromClick(KirrunSetting& setting, TMouseButton button, int x, int y, TSize pictureSize) {
  if (button != TMouseButton::mbLeft) return false;
  // Integer halves: for a width of 100, x 49 picks left and x 50 picks right; for a width of 101
  // the split is still at 50.
  const int halfWidth = pictureSize.cx / 2;
  const int halfHeight = pictureSize.cy / 2;
  setting.corner_left = x < halfWidth;
  setting.corner_top = y < halfHeight;
  return true;
}

std::string CornerCaption(bool top, bool left) {
  // The left or right text comes first, then the top or bottom one.
  return std::string(left ? kLeftText : kRightText) + (top ? kTopText : kBottomText);
}

TPoint PreviewLabelPosition(const TRect& picture, TSize labelSize, bool top, bool left) {
  TPoint at;
  // For a picture at Left 10 that is 200 wide and a label 40 wide, the right corner gives X = 10 +
  // 200 - 40 - 5 = 165.
  at.X = left ? picture.Left + kPreviewMargin : picture.Left + picture.Width() - labelSize.cx - kPreviewMargin;
  at.Y = top ? picture.Top + kPreviewMargin : picture.Top + picture.Height() - labelSize.cy - kPreviewMargin;
  return at;
}

BackgroundSwatch BackgroundSwatchFor(const KirrunSetting& setting) {
  BackgroundSwatch swatch;
  swatch.color = setting.back_color;
  // An opaque choice keeps the defaults: no caption, the record's colour, the button enabled and
  // an opaque label.
  if (setting.back_trans) {
    swatch.caption = kTransparentSwatchText;
    swatch.button_face = true;
    swatch.button_enabled = false;
    swatch.label_transparent = true;
  }
  return swatch;
}

}  // namespace talvo
