#pragma once
#include <windows.h>

namespace talvo::win32 {

// Registers the program's window class name with procedure, the arrow
// cursor, background (nullptr: the window paints all of itself) and icon,
// unless this program has registered it already.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr, HICON icon = nullptr);

}  // namespace talvo::win32
