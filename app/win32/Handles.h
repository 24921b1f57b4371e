#pragma once
// Owners of the Windows handles the front end holds: each releases its handle
// with the one function that matches how it was obtained.
#include <windows.h>

#include <utility>

namespace talvo::win32 {

// An owned handle of type H, released with Release (a function object) unless
// it equals Empty. Move-only.
template <typename H, typename Release, H Empty = H{}>
class Owned {
 public:
  Owned() = default;
  explicit Owned(H handle) : handle_(handle) {}
  ~Owned() { Reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Empty)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Empty);
    }
    return *this;
  }

  H Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Empty; }
  // Gives the handle up without releasing it.
  H Detach() { return std::exchange(handle_, Empty); }
  void Reset(H handle = Empty) {
    if (handle_ != Empty) Release{}(handle_);
    handle_ = handle;
  }

 private:
  H handle_ = Empty;
};

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
struct DeleteMemoryDc {
  void operator()(HDC dc) const { ::DeleteDC(dc); }
};
struct DestroyMenuHandle {
  void operator()(HMENU menu) const { ::DestroyMenu(menu); }
};
struct DestroyIconHandle {
  void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
struct DestroyAcceleratorTable {
  void operator()(HACCEL table) const { ::DestroyAcceleratorTable(table); }
};
struct FreeGlobal {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
struct CloseKernelHandle {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
struct DestroyWindowHandle {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};

using FontHandle = Owned<HFONT, DeleteGdiObject>;
using BitmapHandle = Owned<HBITMAP, DeleteGdiObject>;
using BrushHandle = Owned<HBRUSH, DeleteGdiObject>;
using MemoryDc = Owned<HDC, DeleteMemoryDc>;
using MenuHandle = Owned<HMENU, DestroyMenuHandle>;
using IconHandle = Owned<HICON, DestroyIconHandle>;
using AcceleratorHandle = Owned<HACCEL, DestroyAcceleratorTable>;
using GlobalMemory = Owned<HGLOBAL, FreeGlobal>;
using WindowHandle = Owned<HWND, DestroyWindowHandle>;

// Kernel objects: the invalid value differs between functions, so both count
// as empty.
class KernelHandle {
 public:
  KernelHandle() = default;
  explicit KernelHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  HANDLE Get() const { return handle_.Get(); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  Owned<HANDLE, CloseKernelHandle> handle_;
};

// A window's device context, released back to the window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
  ~PaintScope() { ::EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

// Selects an object into a device context and puts the previous one back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectedObject() { ::SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// GlobalLock and GlobalUnlock around access to movable memory.
template <typename T>
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(static_cast<T*>(::GlobalLock(memory))) {}
  ~GlobalLockScope() {
    if (data_ != nullptr) ::GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  T* Get() const { return data_; }

 private:
  HGLOBAL memory_;
  T* data_;
};

}  // namespace talvo::win32
