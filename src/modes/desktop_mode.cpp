#include "modes/desktop_mode.h"

#include <exception>
#include <string>

#include "common/console.h"
#include "launcher/ui_config.h"
#include "platform/platform.h"
#include "tracker/action_hook.h"
#include "tracker/window_selector.h"

namespace clickory::modes {

namespace {

void run_session() {
  std::optional<platform::WindowHandle> hwnd = tracker::select_window_gui();
  if (!hwnd) {
    console::line("[INFO] No window selected.");
    return;
  }
  std::string title = platform::current()->get_window_text(*hwnd);
  console::line("[INFO] Monitoring window: '" + title + "' (" + std::to_string(*hwnd) + ")");
  tracker::ActionHook hook(
      *hwnd,
      [](int x, int y, const std::string& button) {
        console::line("[HOOK] Mouse click at (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") with " + button);
      },
      [](const std::string& key) { console::line("[HOOK] Key press: " + key); });
  if (launcher::load_step_captions()) hook.step_captions = std::make_shared<tracker::StepCaptions>();
  hook.start();
}

}  // namespace

void start_desktop_mode() {
  // The session runs on a thread of its own; anything escaping it would end the process.
  try {
    run_session();
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Desktop mode failed: ") + e.what());
  } catch (...) {
    console::line("[ERROR] Desktop mode failed: unknown error");
  }
}

}  // namespace clickory::modes
