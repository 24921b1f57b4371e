#include "app/WindowPlacement.h"

#include <QRegion>
#include <algorithm>
#include <limits>

namespace talvo {

namespace {
// Squared distance from point to the nearest pixel of rect (0 inside it).
long long SquaredDistance(const QPoint& point, const QRect& rect) {
  const long long dx = point.x() < rect.left() ? rect.left() - point.x() : std::max(0, point.x() - rect.right());
  const long long dy = point.y() < rect.top() ? rect.top() - point.y() : std::max(0, point.y() - rect.bottom());
  return dx * dx + dy * dy;
}

// The start of a span of length `length` moved the least to lie in
// [first, last]; a span longer than the range starts at first.
int ClampSpan(int start, int length, int first, int last) {
  return std::max(first, std::min(start, last - length + 1));
}
}  // namespace

QPoint FramePositionOnScreens(const QRect& frame, int titleBarHeight, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame.topLeft();
  const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(1, titleBarHeight)));
  QRegion covered;
  for (const QRect& screen : screens) covered += screen;
  if ((QRegion(titleBar) - covered).isEmpty()) return frame.topLeft();

  const QRect* nearest = &screens.front();
  long long nearestDistance = std::numeric_limits<long long>::max();
  for (const QRect& screen : screens) {
    const long long distance = SquaredDistance(titleBar.center(), screen);
    if (distance < nearestDistance) {
      nearest = &screen;
      nearestDistance = distance;
    }
  }
  return {ClampSpan(titleBar.left(), titleBar.width(), nearest->left(), nearest->right()),
          ClampSpan(titleBar.top(), titleBar.height(), nearest->top(), nearest->bottom())};
}

}  // namespace talvo
