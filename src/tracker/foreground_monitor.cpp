#include "tracker/foreground_monitor.h"

#include <exception>
#include <string>

#include "common/console.h"

namespace clickory::tracker {

bool is_window_in_focus(platform::WindowHandle target_hwnd) {
  try {
    auto foreground = platform::current()->get_foreground_window();
    return foreground && *foreground == target_hwnd;
  } catch (const std::exception& e) {
    console::line(std::string("[WARN] Could not get foreground window: ") + e.what());
    return false;
  }
}

bool is_press_in_window(platform::WindowHandle target_hwnd, int x, int y) {
  try {
    auto under = platform::current()->top_level_window_at(x, y);
    if (!under) return false;
    if (*under == target_hwnd) return true;
    // An open menu of the target is a window of its own, yet the target keeps the focus
    // while it is open: a press there is a step in the target.
    return platform::current()->is_popup_of(*under, target_hwnd) && is_window_in_focus(target_hwnd);
  } catch (const std::exception& e) {
    console::line("[WARN] Could not get window at (" + std::to_string(x) + ", " + std::to_string(y) +
                  "): " + e.what());
    return false;
  }
}

}  // namespace clickory::tracker
