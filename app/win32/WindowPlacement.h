#pragma once
// Window positions are those of the outer frame, saved and restored alike.
#include <windows.h>

#include <vector>

namespace talvo::win32 {

// The frame moved so that its title bar (the top titleHeight pixels) lies at
// least partly on one of the work areas: unchanged when it already does,
// otherwise moved into the work area nearest to the title bar, as far as the
// frame fits. No work areas: unchanged.
RECT KeepTitleBarOnScreen(const RECT& frame, int titleHeight, const std::vector<RECT>& workAreas);

// The work areas of the monitors attached to the desktop.
std::vector<RECT> MonitorWorkAreas();

// The outer frame's top-left corner of window, in screen coordinates.
POINT FramePosition(HWND window);
// Moves the outer frame of window to (left, top), then keeps its title bar on
// a monitor.
void MoveFrameOnScreen(HWND window, int left, int top);

}  // namespace talvo::win32
