/*
 * Keeps a window's title bar reachable. MoveFrameOnScreen reads the frame's size, collects each
 * monitor's work area through MonitorWorkAreas, and lets KeepTitleBarOnScreen pick the final
 * corner. Only the position changes: size and z-order stay as they are.
 */
#include "app/win32/WindowPlacement.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace talvo::win32 {

namespace {
bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Squared distance between two rectangles (0 when they touch or overlap).
std::int64_t DistanceSquared(const RECT& a, const RECT& b) {
  // On each axis the gap is the larger separation, or 0 when the ranges overlap; 64-bit arithmetic
  // keeps the squares from overflowing.
  const std::int64_t dx = std::max<std::int64_t>({0, std::int64_t{b.left} - a.right, std::int64_t{a.left} - b.right});
  const std::int64_t dy = std::max<std::int64_t>({0, std::int64_t{b.top} - a.bottom, std::int64_t{a.top} - b.bottom});
  return dx * dx + dy * dy;
}

int ClampStart(int start, int length, int areaStart, int areaEnd) {
  // The upper bound never drops below areaStart, so a frame longer than the area lines up with its
  // start. For start 1900, length 400 and area 0..1920, the result is 1520.
  return std::clamp(start, areaStart, std::max(areaStart, areaEnd - length));
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // A monitor whose information can't be read is skipped; returning TRUE keeps the enumeration
  // going.
  if (::GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<RECT>*>(areas)->push_back(info.rcWork);
  return TRUE;
}
}  // namespace

RECT KeepTitleBarOnScreen(const RECT& frame, int titleHeight, const std::vector<RECT>& workAreas) {
  // The title is at least one pixel tall, so a zero or negative titleHeight still gives a
  // rectangle that can overlap.
  const RECT title{frame.left, frame.top, frame.right, frame.top + std::max(titleHeight, 1)};
  if (workAreas.empty()) return frame;
  if (std::any_of(workAreas.begin(), workAreas.end(), [&](const RECT& area) { return Overlaps(title, area); })) {
    return frame;
  }
  const RECT& nearest = *std::min_element(workAreas.begin(), workAreas.end(), [&](const RECT& a, const RECT& b) {
    return DistanceSquared(title, a) < DistanceSquared(title, b);
  });
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // The whole frame is clamped into the nearest area, not only its title bar.
  const int left = ClampStart(frame.left, width, nearest.left, nearest.right);
  const int top = ClampStart(frame.top, height, nearest.top, nearest.bottom);
  return RECT{left, top, left + width, top + height};
}

std::vector<RECT> MonitorWorkAreas() {
  std::vector<RECT> areas;
  ::EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

POINT FramePosition(HWND window) {
  RECT frame{};
  ::GetWindowRect(window, &frame);
  return POINT{frame.left, frame.top};
}

void MoveFrameOnScreen(HWND window, int left, int top) {
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const RECT wanted{left, top, left + (frame.right - frame.left), top + (frame.bottom - frame.top)};
  // Caption height plus the fixed frame's border.
  const int titleHeight = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFIXEDFRAME);
  const RECT placed = KeepTitleBarOnScreen(wanted, titleHeight, MonitorWorkAreas());
  ::SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace talvo::win32
