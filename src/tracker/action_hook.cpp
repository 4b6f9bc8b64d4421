#include "tracker/action_hook.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/clock.h"
#include "common/console.h"
#include "common/utf8_path.h"
#include "tracker/foreground_monitor.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

struct ActiveListeners {
  std::mutex _listener_lock;
  std::shared_ptr<platform::InputListener> _active_mouse_listener;
  std::shared_ptr<platform::InputListener> _active_keyboard_listener;
};

// Never destroyed: listener threads may still be running while the process exits.
ActiveListeners& active() {
  static ActiveListeners* shared = new ActiveListeners();
  return *shared;
}

void stop_quietly(const std::shared_ptr<platform::InputListener>& listener) {
  if (!listener) return;
  try {
    listener->stop();
  } catch (...) {
    // A listener that cannot be stopped must not keep the next one from starting.
  }
}

}  // namespace

ActionHook::ActionHook(platform::WindowHandle hwnd, MouseClickCallback on_mouse,
                       KeyPressCallback on_key)
    : target_hwnd(hwnd), on_mouse_click(std::move(on_mouse)), on_key_press(std::move(on_key)) {}

void ActionHook::start() {
  console::line("[INFO] Starting global input listeners.");
  {
    ActiveListeners& shared = active();
    std::lock_guard lock(shared._listener_lock);
    // Stopped before it got here: the session it belongs to was stopped while it started.
    if (stopped_) return;
    stop_quietly(shared._active_mouse_listener);
    stop_quietly(shared._active_keyboard_listener);
    auto p = platform::current();
    mouse_listener = p->create_mouse_listener([this](const platform::MouseEvent& e) {
      handle_mouse_click(e.x, e.y, e.button, e.pressed);
    });
    keyboard_listener =
        p->create_keyboard_listener([this](const platform::KeyEvent& k) { handle_key_press(k); });
    try {
      mouse_listener->start();
      keyboard_listener->start();
    } catch (const std::exception& e) {
      stop_quietly(mouse_listener);
      stop_quietly(keyboard_listener);
      console::line(std::string("[ERROR] Could not start input listeners: ") + e.what());
      return;
    }
    shared._active_mouse_listener = mouse_listener;
    shared._active_keyboard_listener = keyboard_listener;
  }
  mouse_listener->wait();
  keyboard_listener->wait();
}

void ActionHook::stop() {
  ActiveListeners& shared = active();
  std::lock_guard lock(shared._listener_lock);
  stopped_ = true;
  stop_quietly(mouse_listener);
  stop_quietly(keyboard_listener);
  if (mouse_listener && shared._active_mouse_listener == mouse_listener)
    shared._active_mouse_listener.reset();
  if (keyboard_listener && shared._active_keyboard_listener == keyboard_listener)
    shared._active_keyboard_listener.reset();
}

bool ActionHook::_is_duplicate_click(double now, int x, int y) const {
  // Compared in whole microseconds: epoch seconds as doubles carry a few tenths of a
  // microsecond of error, which would put a press exactly 0.4 s later on either side.
  auto micros = [](double seconds) { return std::llround(seconds * 1e6); };
  if (micros(now - last_click_time) >= micros(click_debounce_time) || !last_click_pos) return false;
  return std::abs(x - last_click_pos->first) <= click_position_tolerance &&
         std::abs(y - last_click_pos->second) <= click_position_tolerance;
}

void ActionHook::handle_mouse_click(int x, int y, const std::string& button, bool pressed) {
  if (!pressed || stopped_) return;
  double now = to_seconds(clock()->now());
  if (_is_duplicate_click(now, x, y)) {
    if (last_caption_) last_caption_->merge_press();
    return;
  }
  last_click_time = now;
  last_click_pos = std::make_pair(x, y);
  last_caption_.reset();
  // Judged by where the press lands, not by the focus: the press that brings the target
  // back to the front counts, and a press in a window that never takes the focus does not.
  if (!is_press_in_window(target_hwnd, x, y)) return;
  console::line("[MOUSE] Click at (" + std::to_string(x) + ", " + std::to_string(y) + ") with " +
                button);
  std::string mode = get_screenshot_mode();
  // Read now: a menu may be gone by the time of the shot.
  if (step_captions) last_caption_ = step_captions->begin(target_hwnd, x, y, button);
  std::thread(delayed_screenshot, x, y, target_hwnd, mode, screenshot_delay, last_caption_,
              on_shot_saved)
      .detach();
  if (on_mouse_click) on_mouse_click(x, y, button);
}

void ActionHook::handle_key_press(const platform::KeyEvent& key) {
  if (!is_window_in_focus(target_hwnd)) return;
  // Typed characters may be a password: the console (and any log it is piped to) only
  // learns that a character was typed; named keys are shown as they are.
  std::string key_str = key.character.empty() ? key.name : "*";
  console::line("[KEYBOARD] Key pressed: " + key_str);
  if (on_key_press) on_key_press(key_str);
}

void delayed_screenshot(int x, int y, platform::WindowHandle hwnd, const std::string& mode,
                        double delay, std::shared_ptr<PendingCaption> caption,
                        ActionHook::ShotSavedCallback on_saved) {
  if (delay > 0) clock()->sleep_for(delay);
  std::optional<std::string> saved;
  if (mode == "focused") {
    saved = take_screenshot_and_highlight(x, y, hwnd);
  } else if (mode == "always") {
    saved = take_screenshot_and_highlight(x, y, std::nullopt);
  }
  if (saved && on_saved) on_saved(*saved);
  if (!caption) return;
  if (saved) {
    caption->shot_saved(path_from_utf8(*saved));
  } else {
    caption->shot_failed();
  }
}

}  // namespace clickory::tracker
