// Where a saved frame position ends up: its title bar must lie on a monitor.
#include <gtest/gtest.h>

#include <vector>

#include "app/win32/WindowPlacement.h"

namespace talvo::test {
namespace {

using win32::KeepTitleBarOnScreen;

constexpr int kTitle = 25;
// Two monitors side by side, the second one higher, with a taskbar on the first.
const std::vector<RECT> kMonitors{{0, 0, 1024, 740}, {1024, -200, 2304, 824}};

TEST(WindowPlacementTest, TitleBarOnSomeMonitorStaysOrIsMovedOntoTheNearest) {
  struct Case {
    const char* name;
    RECT frame;
    RECT expected;
  };
  const Case cases[] = {
      {"inside the first", {100, 100, 300, 280}, {100, 100, 300, 280}},
      {"on the second, above the first", {1500, -150, 1700, 30}, {1500, -150, 1700, 30}},
      {"title bar partly on screen", {-150, 10, 50, 190}, {-150, 10, 50, 190}},
      {"far left", {-5000, 100, -4800, 280}, {0, 100, 200, 280}},
      {"below the first", {200, 900, 400, 1080}, {200, 560, 400, 740}},
      {"far right of the second", {9000, 0, 9200, 180}, {2104, 0, 2304, 180}},
      {"above both", {1200, -900, 1400, -720}, {1200, -200, 1400, -20}},
      {"body on screen, title bar above it", {100, -170, 300, 10}, {100, 0, 300, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT placed = KeepTitleBarOnScreen(c.frame, kTitle, kMonitors);
    EXPECT_EQ(placed.left, c.expected.left);
    EXPECT_EQ(placed.top, c.expected.top);
    EXPECT_EQ(placed.right, c.expected.right);
    EXPECT_EQ(placed.bottom, c.expected.bottom);
  }
}

TEST(WindowPlacementTest, NoMonitorsLeavesTheFrameAlone) {
  const RECT frame{-5000, -5000, -4800, -4820};
  const RECT placed = KeepTitleBarOnScreen(frame, kTitle, {});
  EXPECT_EQ(placed.left, frame.left);
  EXPECT_EQ(placed.top, frame.top);
}

}  // namespace
}  // namespace talvo::test
