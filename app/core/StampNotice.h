#pragma once
// The copyright notice stamped into each converted picture.
#include "app/core/setting_common.h"
#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace talvo {

inline constexpr const char* kNoticeText = "(C)QELM 2000,2005";
inline constexpr int kNoticeFontSize = 9;  // points
inline constexpr int kNoticeMargin = 5;    // pixels from each edge it touches

// Top-left corner of a text cell of size cell in a picture of size picture,
// kNoticeMargin from the edges chosen by the setting; may be negative when the
// picture is smaller than the cell.
TPoint NoticePosition(TSize picture, TSize cell, bool cornerLeft, bool cornerTop);

// Draws the notice on bitmap in the setting's face (bold, 9 points) and
// colours, on an opaque or clear background; the text is clipped to the bitmap.
// The letters and the background come out in exactly the chosen colours on
// every pixel format: a palette gains them, or the bitmap is widened first
// (see MakeColorsExact).
void StampNotice(TBitmap& bitmap, const KirrunSetting& setting);

}  // namespace talvo
