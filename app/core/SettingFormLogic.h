#pragma once
// The settings dialog's rules without widgets: the corner a click on the
// sample picture chooses, where the preview label sits, and what the
// background swatch shows.
#include <string>

#include "app/core/setting_common.h"
#include "platform/image/Color.h"
#include "platform/image/Geometry.h"

namespace talvo {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Distance of the preview label from the picture edges it touches.
inline constexpr int kPreviewMargin = 5;
inline constexpr const char* kLeftText = "左";
inline constexpr const char* kRightText = "右";
inline constexpr const char* kTopText = "上";
inline constexpr const char* kBottomText = "下";
inline constexpr const char* kTransparentSwatchText = "透明";

// A mouse release at (x, y), relative to a sample picture of pictureSize.
// Only the left button chooses: x left of the middle column picks the left
// side, y above the middle row the top; the middle itself counts as right and
// bottom. Writes both corner fields and returns true when the click counted.
bool ChooseCornerFromClick(KirrunSetting& setting, TMouseButton button, int x, int y, TSize pictureSize);

// "左上", "左下", "右上" or "右下".
std::string CornerCaption(bool top, bool left);

// Top-left corner of a label of labelSize placed kPreviewMargin pixels inside
// the chosen corner of picture (both in the same coordinates).
TPoint PreviewLabelPosition(const TRect& picture, TSize labelSize, bool top, bool left);

// What the background swatch and its button show for the record's
// transparency choice.
struct BackgroundSwatch {
  std::string caption;       // kTransparentSwatchText or ""
  bool button_face = false;  // true: the system's button face colour instead of color
  TColor color = clWhite;
  bool button_enabled = true;
  bool label_transparent = false;  // the preview label lets the picture show through
  friend bool operator==(const BackgroundSwatch&, const BackgroundSwatch&) = default;
};
BackgroundSwatch BackgroundSwatchFor(const KirrunSetting& setting);

}  // namespace talvo
