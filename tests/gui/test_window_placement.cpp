// Where a frame may open: its title bar must lie on the screens.
#include <gtest/gtest.h>

#include "app/WindowPlacement.h"

namespace talvo {
namespace {

// Each case places a 196 by 170 frame with a 22-pixel title bar at the given point and expects the
// corner back; only the title bar strip, not the whole body, has to lie on the screens.
TEST(WindowPlacementTest, KeepsATitleBarOnTheScreensAndMovesOneOffThemTheLeast) {
  const QList<QRect> one{QRect(0, 0, 1024, 768)};
  // Two screens side by side, the right one lower and shorter.
  const QList<QRect> two{QRect(0, 0, 1024, 768), QRect(1024, 100, 800, 600)};
  const QSize frame(196, 170);
  constexpr int kTitle = 22;
  struct Case {
    const char* what;
    QList<QRect> screens;
    QPoint at;
    QPoint expected;
  };
  // For example, far right puts x at 1024 - 196 = 828, and title bar just below starts at 747, so
  // its bar would end at 769 and it moves up one pixel to 746. Above the lower screen keeps x 1500
  // and drops y from 50 to that screen's top, 100.
  const Case cases[] = {
      {"inside", one, {192, 107}, {192, 107}},
      {"at the corner", one, {0, 0}, {0, 0}},
      {"body below the screen, title bar on it", one, {300, 768 - kTitle}, {300, 768 - kTitle}},
      {"a border's width above", one, {-1, -20}, {0, 0}},
      {"far right", one, {5000, 300}, {1024 - 196, 300}},
      {"title bar just below", one, {300, 768 - kTitle + 1}, {300, 768 - kTitle}},
      {"far down left", one, {-3000, 5000}, {0, 768 - kTitle}},
      {"across both screens", two, {1000, 200}, {1000, 200}},
      {"above the lower screen", two, {1500, 50}, {1500, 100}},
      {"right of both", two, {4000, 300}, {1824 - 196, 300}},
      {"no screens", {}, {-50, -50}, {-50, -50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FramePositionOnScreens(QRect(c.at, frame), kTitle, c.screens), c.expected) << c.what;
  }
}

TEST(WindowPlacementTest, AFrameWiderThanItsScreenStartsAtTheScreensLeftEdge) {
  // The 900-wide frame cannot fit in 640, so x goes to the screen's left edge, 0, while y 10 is
  // kept.
  EXPECT_EQ(FramePositionOnScreens(QRect(-40, 10, 900, 300), 20, {QRect(0, 0, 640, 480)}), QPoint(0, 10));
}

}  // namespace
}  // namespace talvo
