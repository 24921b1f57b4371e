#pragma once
// Helpers of the Windows front-end tests: drops built in this process,
// message pumping, window texts and pixels.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvo::test {

// A shell drop handle (DROPFILES, wide names) listing paths in order; the
// receiver of WM_DROPFILES releases it with DragFinish.
HGLOBAL MakeDropHandle(const std::vector<std::filesystem::path>& paths);

// Handles the messages waiting for this thread.
void PumpMessages();

// A visible top-level window of this thread whose class is windowClass, or
// nullptr. Windows of other programs on the same display never match.
HWND ThreadWindowOfClass(const wchar_t* windowClass);

// A window's text as UTF-8.
std::string WindowText(HWND window);

// window's rectangle in parent's client coordinates.
RECT RectIn(HWND window, HWND parent);

// The colour of pixel (x, y) of what window draws, asked with WM_PRINTCLIENT
// into a memory bitmap.
COLORREF PrintedPixel(HWND window, int x, int y);

// Runs program (UTF-8 path) with arguments in folder, standard output and
// error going to files; returns the exit status and fills out and err.
DWORD RunProgram(const std::string& program, const std::string& arguments, const std::filesystem::path& folder,
                 std::string& out, std::string& err);

}  // namespace talvo::test
