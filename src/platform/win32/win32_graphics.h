#pragma once
// Pictures from the screen and from a window's own drawing.

#include <memory>
#include <optional>

#include "platform/platform.h"

namespace clickory::platform::win32 {

// Opens the screen's device context; raises PlatformError when there is none.
std::unique_ptr<ScreenGrabber> open_screen_grabber();

// The window drawn by itself into a bitmap of its size (PrintWindow, flag 2), or nothing.
std::optional<RgbImage> print_window(WindowHandle hwnd);

}  // namespace clickory::platform::win32
