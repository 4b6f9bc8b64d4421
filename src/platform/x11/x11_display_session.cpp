#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

#include "platform/display_session.h"

namespace clickory::platform {

void prepare_display_for_threads() {
  static std::once_flag once;
  std::call_once(once, [] { XInitThreads(); });
}

std::optional<std::string> display_unreachable_reason() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "DISPLAY is not set";
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return std::string("cannot open display \"") + name + "\"";
  XCloseDisplay(display);
  return std::nullopt;
}

}  // namespace clickory::platform
