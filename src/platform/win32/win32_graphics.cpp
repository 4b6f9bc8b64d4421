#include "platform/win32/win32_graphics.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform::win32 {
namespace {

// Rows of 4-byte blue, green, red, unused pixels, top row first, become RGB rows.
void bgrx_to_rgb(const std::uint8_t* bgrx, std::uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i, bgrx += 4, out += 3) {
    out[0] = bgrx[2];
    out[1] = bgrx[1];
    out[2] = bgrx[0];
  }
}

RgbImage from_bgrx(const std::uint8_t* bgrx, int width, int height) {
  RgbImage image(width, height);
  bgrx_to_rgb(bgrx, image.pixels.data(), static_cast<size_t>(width) * height);
  return image;
}

// The most bytes one copy from the screen may carry. Each copy passes through buffers that
// Windows (and Wine) allocate for it; above about half a megabyte these are fresh pages from
// the system every time, and filling them costs more than the copy itself. Strips below
// that reuse the heap's memory, and the section they land in stays small too.
constexpr size_t kStripBytes = 256 * 1024;

class ScreenDcGrabber : public ScreenGrabber {
 public:
  ScreenDcGrabber() : screen_(nullptr, GetDC(nullptr)) {
    if (!screen_) throw PlatformError(last_error_text("GetDC of the screen failed"));
  }

  RgbImage grab(int left, int top, int width, int height) override {
    RgbImage picture;
    grab_into(picture, left, top, width, height);
    return picture;
  }

  void grab_into(RgbImage& picture, int left, int top, int width, int height) override {
    if (width <= 0 || height <= 0) {
      throw PlatformError("cannot grab an empty rectangle of " + std::to_string(width) + "x" +
                          std::to_string(height));
    }
    const int strip_rows = static_cast<int>(std::clamp<size_t>(kStripBytes / (static_cast<size_t>(width) * 4), 1,
                                                               static_cast<size_t>(height)));
    MemoryDc memory(screen_.get());
    if (!memory) throw PlatformError(last_error_text("CreateCompatibleDC failed"));
    void* bits = nullptr;
    GdiBitmap section(CreateDIBSection(screen_.get(), top_down_bgrx(width, strip_rows), DIB_RGB_COLORS,
                                       &bits, nullptr, 0));
    if (!section || !bits) throw PlatformError(last_error_text("CreateDIBSection failed"));
    Selection selected(memory.get(), section.get());
    if (!selected.ok()) throw PlatformError(last_error_text("SelectObject failed"));
    // Every pixel is written below: the memory is only sized, not cleared.
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y += strip_rows) {
      const int rows = std::min(strip_rows, height - y);
      // The screen context's origin is the primary monitor's corner, as in virtual-screen
      // coordinates, so the rectangle is copied as given (negative positions included).
      if (!BitBlt(memory.get(), 0, 0, width, rows, screen_.get(), left, top + y, SRCCOPY | CAPTUREBLT)) {
        throw PlatformError(last_error_text("BitBlt from the screen failed"));
      }
      GdiFlush();
      bgrx_to_rgb(static_cast<const std::uint8_t*>(bits), picture.at(0, y), static_cast<size_t>(width) * rows);
    }
  }

 private:
  BorrowedDc screen_;
  BITMAPINFO info_{};

  const BITMAPINFO* top_down_bgrx(int width, int height) {
    std::memset(&info_, 0, sizeof info_);
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info_.bmiHeader.biWidth = width;
    info_.bmiHeader.biHeight = -height;  // negative: top row first
    info_.bmiHeader.biPlanes = 1;
    info_.bmiHeader.biBitCount = 32;
    info_.bmiHeader.biCompression = BI_RGB;
    return &info_;
  }
};

}  // namespace

std::unique_ptr<ScreenGrabber> open_screen_grabber() { return std::make_unique<ScreenDcGrabber>(); }

std::optional<RgbImage> print_window(WindowHandle handle) {
  const HWND hwnd = to_hwnd(handle);
  RECT rect{};
  if (!GetWindowRect(hwnd, &rect)) return std::nullopt;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return std::nullopt;

  BorrowedDc window_dc(hwnd, GetWindowDC(hwnd));
  if (!window_dc) return std::nullopt;
  MemoryDc memory(window_dc.get());
  if (!memory) return std::nullopt;
  GdiBitmap bitmap(CreateCompatibleBitmap(window_dc.get(), width, height));
  if (!bitmap) return std::nullopt;
  {
    Selection selected(memory.get(), bitmap.get());
    if (!selected.ok()) return std::nullopt;
    if (PrintWindow(hwnd, memory.get(), PW_RENDERFULLCONTENT) != 1) return std::nullopt;
  }
  // The bitmap has the screen's format; only 4-byte pixels read as blue, green, red, unused.
  BITMAP info{};
  if (!GetObjectW(bitmap.get(), sizeof info, &info) || info.bmBitsPixel != 32) return std::nullopt;
  std::vector<std::uint8_t> bgrx(static_cast<size_t>(info.bmWidth) * info.bmHeight * 4);
  const LONG copied = GetBitmapBits(bitmap.get(), static_cast<LONG>(bgrx.size()), bgrx.data());
  if (copied != static_cast<LONG>(bgrx.size())) return std::nullopt;
  return from_bgrx(bgrx.data(), info.bmWidth, info.bmHeight);
}

}  // namespace clickory::platform::win32
