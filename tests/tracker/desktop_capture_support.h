#pragma once
// Helpers for end-to-end capture tests on the private X desktop.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/console_capture.h"

namespace clickory::testing {

struct Pixel {
  int r = -1, g = -1, b = -1;
  bool operator==(const Pixel&) const = default;
};

// A PNG as an independent reader (Pillow) sees it.
struct PngProbe {
  int width = 0, height = 0;
  std::string mode;           // "RGB" for our screenshots
  std::vector<Pixel> pixels;  // at the asked points, in order
};

// Reads `png` with /usr/bin/python3 and Pillow; fails the test when it cannot.
PngProbe probe_png(const std::filesystem::path& png,
                   const std::vector<std::pair<int, int>>& points);

// Types `key` into the focused target until the hook reports it, which proves that both
// of its listeners are running. False when that never happens.
bool wait_until_hook_listens(const ConsoleCapture& console, const std::string& key = "k");

// Paths of the "[SCREENSHOT] Saved: " lines so far.
std::vector<std::filesystem::path> saved_paths(const ConsoleCapture& console);

// Passes every call to the real backend; tests override the calls they watch or disturb.
class ForwardingPlatform : public platform::Platform {
 public:
  explicit ForwardingPlatform(std::shared_ptr<platform::Platform> real) : real_(std::move(real)) {}
  std::string name() const override { return real_->name(); }
  std::vector<platform::WindowHandle> enum_windows() override { return real_->enum_windows(); }
  bool is_window(platform::WindowHandle h) override { return real_->is_window(h); }
  bool is_window_visible(platform::WindowHandle h) override { return real_->is_window_visible(h); }
  std::string get_window_text(platform::WindowHandle h) override {
    return real_->get_window_text(h);
  }
  std::optional<platform::WindowHandle> get_foreground_window() override {
    return real_->get_foreground_window();
  }
  std::optional<platform::Rect> get_window_rect(platform::WindowHandle h) override {
    return real_->get_window_rect(h);
  }
  platform::VirtualScreen get_virtual_screen() override { return real_->get_virtual_screen(); }
  bool is_tool_window(platform::WindowHandle h) override { return real_->is_tool_window(h); }
  std::optional<platform::ProcessId> get_window_process_id(platform::WindowHandle h) override {
    return real_->get_window_process_id(h);
  }
  platform::ProcessId own_process_id() override { return real_->own_process_id(); }
  void claim_window(platform::WindowHandle h) override { real_->claim_window(h); }
  std::vector<platform::ProcessId> enum_processes() override { return real_->enum_processes(); }
  std::string get_process_image_path(platform::ProcessId p) override {
    return real_->get_process_image_path(p);
  }
  std::optional<platform::ProcessId> get_parent_process_id(platform::ProcessId p) override {
    return real_->get_parent_process_id(p);
  }
  std::optional<platform::WindowHandle> top_level_window_at(int x, int y) override {
    return real_->top_level_window_at(x, y);
  }
  void restore_window(platform::WindowHandle h) override { real_->restore_window(h); }
  void activate_window(platform::WindowHandle h) override { real_->activate_window(h); }
  std::unique_ptr<platform::ScreenGrabber> open_screen_grabber() override {
    return real_->open_screen_grabber();
  }
  std::optional<RgbImage> print_window(platform::WindowHandle h) override {
    return real_->print_window(h);
  }
  std::unique_ptr<platform::InputListener> create_mouse_listener(
      platform::MouseCallback cb) override {
    return real_->create_mouse_listener(std::move(cb));
  }
  std::unique_ptr<platform::InputListener> create_keyboard_listener(
      platform::KeyCallback cb) override {
    return real_->create_keyboard_listener(std::move(cb));
  }

 private:
  std::shared_ptr<platform::Platform> real_;
};

// Counts mouse events once a listener's owner has handled them (for a hook: judged the
// press against the focus).
class CountingMouse : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::unique_ptr<platform::InputListener> create_mouse_listener(
      platform::MouseCallback cb) override {
    return ForwardingPlatform::create_mouse_listener([this, cb](const platform::MouseEvent& e) {
      cb(e);
      std::lock_guard lock(mutex_);
      ++handled_;
      cv_.notify_all();
    });
  }
  long handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  bool wait_for_handled(long count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return handled_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  long handled_ = 0;
};

}  // namespace clickory::testing
