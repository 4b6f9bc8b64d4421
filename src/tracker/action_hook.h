#pragma once
// The input hook that follows one target window: every accepted mouse press in it leads,
// one second later, to a screenshot. At most one hook listens per process.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "tracker/step_captions.h"

namespace clickory::tracker {

class ActionHook {
 public:
  using MouseClickCallback = std::function<void(int x, int y, const std::string& button)>;
  using KeyPressCallback = std::function<void(const std::string& key)>;
  // Told on the shot's thread about each file a shot of this hook wrote.
  using ShotSavedCallback = std::function<void(const std::string& path)>;

  ActionHook(platform::WindowHandle hwnd, MouseClickCallback on_mouse_click = nullptr,
             KeyPressCallback on_key_press = nullptr);
  ActionHook(const ActionHook&) = delete;
  ActionHook& operator=(const ActionHook&) = delete;

  // Replaces the process's active listeners with this hook's and blocks until they stop.
  void start();
  // Stops this hook's listeners; shared fields naming a newer hook's listeners stay.
  // Also before start(): start() then returns at once without listening. Presses the
  // listeners still deliver afterwards give no shot.
  void stop();

  // Listener callbacks.
  void handle_mouse_click(int x, int y, const std::string& button, bool pressed);
  void handle_key_press(const platform::KeyEvent& key);

  platform::WindowHandle target_hwnd;
  MouseClickCallback on_mouse_click;
  KeyPressCallback on_key_press;
  double last_click_time = 0.0;
  std::optional<std::pair<int, int>> last_click_pos;
  double click_debounce_time = 0.4;
  int click_position_tolerance = 6;
  double screenshot_delay = 1.0;
  std::shared_ptr<platform::InputListener> mouse_listener;
  std::shared_ptr<platform::InputListener> keyboard_listener;
  // Captions for this hook's shots; none means the shots go without.
  std::shared_ptr<StepCaptions> step_captions;
  ShotSavedCallback on_shot_saved;

 private:
  bool _is_duplicate_click(double now, int x, int y) const;
  // The caption of the last press that was not dropped, while a merged press may follow.
  std::shared_ptr<PendingCaption> last_caption_;
  // Set by stop() under the listener lock; read by the mouse listener without it.
  std::atomic<bool> stopped_{false};
};

// Waits `delay` seconds, then takes the shot the mode read at the press asks for, and hands
// the written file (or the lack of one) to the press's caption where there is one.
void delayed_screenshot(int x, int y, platform::WindowHandle hwnd, const std::string& mode,
                        double delay, std::shared_ptr<PendingCaption> caption = nullptr,
                        ActionHook::ShotSavedCallback on_saved = nullptr);

}  // namespace clickory::tracker
