#include "platform/platform.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/fake/fake_platform.h"

namespace clickory::platform {
namespace {

struct Slot {
  std::mutex mutex;
  std::shared_ptr<Platform> current;
};

// Never destroyed: detached capture threads may use the platform while the process exits.
Slot& slot() {
  static Slot* s = new Slot();
  return *s;
}

std::shared_ptr<Platform> choose_backend() {
  const char* wanted = std::getenv("CLICKORY_PLATFORM");
  if (wanted && std::string_view(wanted) == "fake") return std::make_shared<FakePlatform>();
  return make_native_platform();
}

bool another_process(Platform& p, WindowHandle hwnd) {
  auto pid = p.get_window_process_id(hwnd);
  return !pid || *pid != p.own_process_id();
}

}  // namespace

std::optional<WindowHandle> Platform::previously_active_window() {
  try {
    if (auto foreground = get_foreground_window();
        foreground && another_process(*this, *foreground))
      return foreground;
  } catch (const PlatformError&) {
    // The z-order below answers as well.
  }
  try {
    for (WindowHandle hwnd : enum_windows()) {
      if (!is_window_visible(hwnd) || is_tool_window(hwnd) || get_window_text(hwnd).empty())
        continue;
      if (another_process(*this, hwnd)) return hwnd;
    }
  } catch (const PlatformError&) {
    // Without an answer nothing is preselected.
  }
  return std::nullopt;
}

std::shared_ptr<Platform> current() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (!s.current) s.current = choose_backend();
  return s.current;
}

void set_current(std::shared_ptr<Platform> p) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  s.current = std::move(p);
}

}  // namespace clickory::platform
