#pragma once

#include "platform/platform.h"

namespace clickory::tracker {

// True when the foreground window is that very window. A failed query prints
// "[WARN] Could not get foreground window: {e}" and counts as not in focus.
bool is_window_in_focus(platform::WindowHandle target_hwnd);

}  // namespace clickory::tracker
