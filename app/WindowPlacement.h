#pragma once
// Where a window's frame may open: its title bar must lie on the screens, so
// that the window can always be reached and moved.
#include <QList>
#include <QPoint>
#include <QRect>

namespace talvo {

// The top-left corner for frame (screen coordinates, the whole frame) whose
// top titleBarHeight pixels are the title bar. Kept when the title bar lies
// wholly on the union of screens; otherwise moved the least distance that
// puts the title bar on the screen nearest to it (a frame wider than that
// screen goes to its left edge). No screens: kept.
QPoint FramePositionOnScreens(const QRect& frame, int titleBarHeight, const QList<QRect>& screens);

}  // namespace talvo
