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
    return under && *under == target_hwnd;
  } catch (const std::exception& e) {
    console::line("[WARN] Could not get window at (" + std::to_string(x) + ", " + std::to_string(y) +
                  "): " + e.what());
    return false;
  }
}

}  // namespace clickory::tracker
