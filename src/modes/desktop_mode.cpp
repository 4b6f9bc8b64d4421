#include "modes/desktop_mode.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "common/console.h"
#include "launcher/ui_config.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "tracker/window_selector.h"

namespace clickory::modes {

namespace {

// The session that listens now. Its hook lives on the session's thread, which takes it out
// of here (under the lock) before the hook goes, so stop() never reaches a destroyed hook.
struct Current {
  std::mutex mutex;
  tracker::ActionHook* hook = nullptr;
  DesktopModeStatus status;
  std::function<void()> on_change;
};

// Never destroyed: shot threads may still report while the process exits.
Current& current() {
  static auto* shared = new Current();
  return *shared;
}

void notify(const std::function<void()>& on_change) {
  if (!on_change) return;
  try {
    on_change();
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Desktop mode could not report its state: ") + e.what());
  }
}

std::string shots_text(int shots) {
  return std::to_string(shots) + (shots == 1 ? " shot" : " shots");
}

// Makes `hook` the listening session; gives its number.
int take_over(tracker::ActionHook& hook, const std::string& title,
              const DesktopModeRequest& request) {
  Current& c = current();
  std::function<void()> replaced_change;
  int session = 0;
  {
    std::lock_guard lock(c.mutex);
    // The hook's own start stops an earlier session's listeners; its thread then leaves.
    if (c.hook) replaced_change = c.on_change;
    c.hook = &hook;
    session = c.status.session + 1;
    c.status = DesktopModeStatus{true, title, 0, clock()->now(), session};
    c.on_change = request.on_change;
  }
  notify(replaced_change);
  notify(request.on_change);
  return session;
}

void count_shot(int session) {
  Current& c = current();
  std::function<void()> on_change;
  {
    std::lock_guard lock(c.mutex);
    if (c.status.session != session || !c.status.running) return;  // saved after its session ended
    ++c.status.shots;
    on_change = c.on_change;
  }
  notify(on_change);
}

// The session's hook has returned: it no longer listens.
void leave(tracker::ActionHook& hook, int session) {
  Current& c = current();
  std::function<void()> on_change;
  {
    std::lock_guard lock(c.mutex);
    if (c.hook != &hook) return;  // a newer session took over
    c.hook = nullptr;
    if (c.status.session == session) c.status.running = false;
    on_change = c.on_change;
  }
  notify(on_change);
}

void run_session(const DesktopModeRequest& request) {
  std::optional<platform::WindowHandle> hwnd =
      tracker::select_window_gui(tracker::ChooserOptions{request.centre_over});
  if (!hwnd) {
    console::line("[INFO] No window selected.");
    return;
  }
  // Only now: a start that was cancelled leaves the running session's folder alone.
  tracker::set_capture_directory(request.capture_dir);
  std::string title = platform::current()->get_window_text(*hwnd);
  console::line("[INFO] Monitoring window: '" + title + "' (" + std::to_string(*hwnd) + ")");
  tracker::ActionHook hook(
      *hwnd,
      [](int x, int y, const std::string& button) {
        console::line("[HOOK] Mouse click at (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") with " + button);
      },
      [](const std::string& key) { console::line("[HOOK] Key press: " + key); });
  if (launcher::load_step_captions())
    hook.step_captions = std::make_shared<tracker::StepCaptions>();
  int session = take_over(hook, title, request);
  hook.on_shot_saved = [session](const std::string&) { count_shot(session); };
  hook.start();
  leave(hook, session);
}

}  // namespace

void start_desktop_mode_for(const DesktopModeRequest& request) {
  // The session runs on a thread of its own; anything escaping it would end the process.
  try {
    run_session(request);
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Desktop mode failed: ") + e.what());
  } catch (...) {
    console::line("[ERROR] Desktop mode failed: unknown error");
  }
}

void start_desktop_mode() { start_desktop_mode_for(DesktopModeRequest{}); }

bool stop_desktop_mode() {
  Current& c = current();
  std::function<void()> on_change;
  DesktopModeStatus stopped;
  {
    std::lock_guard lock(c.mutex);
    if (!c.hook || !c.status.running) return false;
    c.hook->stop();
    c.status.running = false;
    stopped = c.status;
    on_change = c.on_change;
  }
  console::line("[INFO] Desktop mode stopped after " + shots_text(stopped.shots) + " of '" +
                stopped.title + "'; presses from now on give no shot.");
  notify(on_change);
  return true;
}

DesktopModeStatus desktop_mode_status() {
  Current& c = current();
  std::lock_guard lock(c.mutex);
  return c.status;
}

}  // namespace clickory::modes
