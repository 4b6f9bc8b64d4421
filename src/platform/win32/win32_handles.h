#pragma once
// Owning wrappers for the Windows handles the backend opens, so that every path, the
// early returns and the exceptions included, gives them back.

#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

namespace clickory::platform::win32 {

inline HWND to_hwnd(WindowHandle handle) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}
inline WindowHandle from_hwnd(HWND hwnd) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd));
}

// A kernel handle closed with CloseHandle (a process, a thread).
class KernelHandle {
 public:
  explicit KernelHandle(HANDLE h = nullptr) : h_(h) {}
  ~KernelHandle() {
    if (h_) CloseHandle(h_);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_;
};

// A device context borrowed from a window (GetWindowDC, or GetDC of the screen);
// ReleaseDC gives it back. A failing release is ignored: nothing could be done about it.
class BorrowedDc {
 public:
  BorrowedDc(HWND window, HDC dc) : window_(window), dc_(dc) {}
  ~BorrowedDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  BorrowedDc(const BorrowedDc&) = delete;
  BorrowedDc& operator=(const BorrowedDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// A memory device context of our own (CreateCompatibleDC); DeleteDC frees it.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatible_with) : dc_(CreateCompatibleDC(compatible_with)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

// A bitmap (or other GDI object) freed with DeleteObject.
class GdiBitmap {
 public:
  explicit GdiBitmap(HBITMAP b = nullptr) : b_(b) {}
  ~GdiBitmap() {
    if (b_) DeleteObject(b_);
  }
  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;
  HBITMAP get() const { return b_; }
  explicit operator bool() const { return b_ != nullptr; }

 private:
  HBITMAP b_;
};

// Puts a bitmap into a memory context and the context's own bitmap back on the way out:
// a bitmap still selected into a context cannot be deleted.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selection() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  bool ok() const { return previous_ && previous_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace clickory::platform::win32
