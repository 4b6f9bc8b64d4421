#pragma once

#include "platform/platform.h"

namespace clickory::tracker {

// True when the foreground window is that very window. A failed query prints
// "[WARN] Could not get foreground window: {e}" and counts as not in focus.
bool is_window_in_focus(platform::WindowHandle target_hwnd);

// True when a press at the virtual-screen point lands in that very top-level window (its
// frame and child windows included), or in one of its program's open menus or lists while
// the window has the focus. A failed query prints
// "[WARN] Could not get window at ({x}, {y}): {e}" and counts as outside.
bool is_press_in_window(platform::WindowHandle target_hwnd, int x, int y);

}  // namespace clickory::tracker
