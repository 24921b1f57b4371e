/*
 * Builds inputs for the calling thread's windows and looks at them. It makes a WM_DROPFILES
 * payload, drains the thread's message queue, and finds a visible window by class. It reads a
 * window's text, position and drawn pixels, and it runs a child process with its output captured
 * in files. Each function stands alone, and none keeps state between calls.
 */
#include "support/Win32TestSupport.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include "app/win32/Handles.h"
#include "platform/io/win32/WideText.h"
#include "support/TestSupport.h"

namespace talvo::test {

using win32::BitmapHandle;
using win32::GlobalLockScope;
using win32::KernelHandle;
using win32::MemoryDc;
using win32::SelectedObject;

HGLOBAL MakeDropHandle(const std::vector<std::filesystem::path>& paths) {
  std::wstring names;
  for (const auto& path : paths) {
    names += path.wstring();
    names.push_back(L'\0');
  }
  // The list ends with a second NUL. For paths a and bc the names are a\0bc\0\0, six characters,
  // so the block is sizeof(DROPFILES) plus 12 bytes.
  names.push_back(L'\0');
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  // GHND gives movable, zeroed memory, which the lock turns into a pointer for the two copies.
  HGLOBAL memory = ::GlobalAlloc(GHND, size);
  {
    const GlobalLockScope<std::byte> lock(memory);
    DROPFILES header{};
    // pFiles is an offset from the block's start, so the names follow the header directly; fWide
    // marks them as UTF-16.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(lock.Get(), &header, sizeof(header));
    std::memcpy(lock.Get() + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  }
  return memory;
}

void PumpMessages() {
  MSG message{};
  // Returns as soon as the queue is empty and never waits for new messages.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

HWND ThreadWindowOfClass(const wchar_t* windowClass) {
  struct Search {
    const wchar_t* windowClass;
    HWND found;
  } search{windowClass, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        // The lambda captures nothing, so it converts to the plain callback that EnumThreadWindows
        // takes; the search state travels through the LPARAM.
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (std::wcscmp(name, search->windowClass) != 0 || !::IsWindowVisible(window)) return TRUE;
        search->found = window;
        // Returning FALSE stops the enumeration at the first visible window of the class.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string WindowText(HWND window) {
  // The reported length excludes the terminating NUL, hence the +1; the resize keeps only the
  // characters GetWindowTextW copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8FromWide(text);
}

RECT RectIn(HWND window, HWND parent) {
  // A RECT is laid out as two POINTs, so mapping 2 points moves both corners from screen
  // coordinates to parent's client coordinates.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

COLORREF PrintedPixel(HWND window, int x, int y) {
  RECT client{};
  ::GetClientRect(window, &client);
  const HDC screen = ::GetDC(nullptr);
  // The bitmap is made compatible with the screen, not with the memory DC, whose own initial
  // bitmap is monochrome. It is sized to the client area, so GetPixel gives CLR_INVALID for points
  // outside it.
  BitmapHandle bitmap(::CreateCompatibleBitmap(screen, client.right, client.bottom));
  ::ReleaseDC(nullptr, screen);
  MemoryDc dc(::CreateCompatibleDC(nullptr));
  const SelectedObject selected(dc.Get(), bitmap.Get());
  ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
  // WM_PRINTCLIENT has the window paint its client area into the selected bitmap, so the pixel
  // comes from the window's own drawing and not from the screen.
  return ::GetPixel(dc.Get(), x, y);
}

DWORD RunProgram(const std::string& program, const std::string& arguments, const std::filesystem::path& folder,
                 std::string& out, std::string& err) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Fresh files for every run: a file the last child wrote may still be held
  // open for a moment after it ended.
  const ScratchDir outputs;
  const auto outPath = outputs / "stdout.txt";
  const auto errPath = outputs / "stderr.txt";
  DWORD status = 1;
  {
    KernelHandle outFile(::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    KernelHandle errFile(::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // There is no input handle. Output and error are inheritable file handles, which is why
    // CreateProcessW is told to inherit handles.
    startup.hStdInput = nullptr;
    startup.hStdOutput = outFile.Get();
    startup.hStdError = errFile.Get();
    // Only the program is quoted; arguments go in as given, so the caller must quote any argument
    // that holds spaces.
    std::wstring commandLine = L"\"" + WideFromUtf8(program) + L"\" " + WideFromUtf8(arguments);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                          &process)) {
      // A failed start answers 0xFFFFFFFF; the status starts at 1 in case GetExitCodeProcess fills
      // nothing.
      return static_cast<DWORD>(-1);
    }
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &status);
  }
  // The files are read only after the block has closed this process's handles to them and the
  // child has ended.
  const auto outBytes = ReadWholeFile(outPath);
  const auto errBytes = ReadWholeFile(errPath);
  out.assign(outBytes.begin(), outBytes.end());
  err.assign(errBytes.begin(), errBytes.end());
  return status;
}

}  // namespace talvo::test
