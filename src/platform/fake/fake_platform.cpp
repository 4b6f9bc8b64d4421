#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>

namespace clickory::platform {

struct FakePlatform::ListenerState {
  MouseCallback on_mouse;
  KeyCallback on_key;
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;
  bool stopped = false;
};

class FakeListener : public InputListener {
 public:
  FakeListener(FakePlatform& owner, std::shared_ptr<FakePlatform::ListenerState> state)
      : owner_(owner), state_(std::move(state)) {}
  ~FakeListener() override { stop(); }

  void start() override {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->started || state_->stopped) return;
      state_->started = true;
    }
    std::lock_guard lock(owner_.mutex_);
    owner_.listeners_.insert(state_);
  }
  void stop() override {
    owner_.unregister(state_);
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    state_->cv.notify_all();
  }
  void wait() override {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return !state_->started || state_->stopped; });
  }

 private:
  FakePlatform& owner_;
  std::shared_ptr<FakePlatform::ListenerState> state_;
};

void FakePlatform::unregister(const std::shared_ptr<ListenerState>& l) {
  std::lock_guard lock(mutex_);
  listeners_.erase(l);
}

WindowHandle FakePlatform::add_window(FakeWindow w) {
  std::lock_guard lock(mutex_);
  WindowHandle h = next_handle_++;
  windows_[h] = std::move(w);
  z_order_.insert(z_order_.begin(), h);
  return h;
}

void FakePlatform::add_window_as(WindowHandle hwnd, FakeWindow w) {
  std::lock_guard lock(mutex_);
  windows_[hwnd] = std::move(w);
  z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), hwnd), z_order_.end());
  z_order_.insert(z_order_.begin(), hwnd);
}

void FakePlatform::remove_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  windows_.erase(hwnd);
  z_order_.erase(std::remove(z_order_.begin(), z_order_.end(), hwnd), z_order_.end());
  if (foreground_ == hwnd) foreground_.reset();
}

void FakePlatform::raise_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = std::find(z_order_.begin(), z_order_.end(), hwnd);
  if (it != z_order_.end()) std::rotate(z_order_.begin(), it, it + 1);
}

void FakePlatform::update_window(WindowHandle hwnd,
                                 const std::function<void(FakeWindow&)>& change) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) change(it->second);
}

void FakePlatform::set_foreground(std::optional<WindowHandle> hwnd) {
  std::lock_guard lock(mutex_);
  foreground_ = hwnd;
}

void FakePlatform::set_foreground_fails(bool fails) {
  std::lock_guard lock(mutex_);
  foreground_fails_ = fails;
}

void FakePlatform::set_virtual_screen(VirtualScreen vs) {
  std::lock_guard lock(mutex_);
  screen_ = vs;
}

void FakePlatform::set_desktop(RgbImage desktop) {
  std::lock_guard lock(mutex_);
  desktop_ = std::move(desktop);
}

void FakePlatform::set_grab_fails(bool fails) {
  std::lock_guard lock(mutex_);
  grab_fails_ = fails;
}

void FakePlatform::set_activate_refused(bool refused) {
  std::lock_guard lock(mutex_);
  activate_refused_ = refused;
}

void FakePlatform::add_process(ProcessId pid, std::string image_path) {
  std::lock_guard lock(mutex_);
  processes_[pid] = std::move(image_path);
}

void FakePlatform::remove_process(ProcessId pid) {
  std::lock_guard lock(mutex_);
  processes_.erase(pid);
}

void FakePlatform::set_parent_process(ProcessId pid, ProcessId parent) {
  std::lock_guard lock(mutex_);
  parents_[pid] = parent;
}

void FakePlatform::set_window_at_fails(bool fails) {
  std::lock_guard lock(mutex_);
  window_at_fails_ = fails;
}

void FakePlatform::set_accessibility(AccessibilityScript script) {
  std::lock_guard lock(mutex_);
  accessibility_ = std::move(script);
}

std::optional<AccessibleElement> FakePlatform::accessible_element_at(
    WindowHandle hwnd, int x, int y, std::chrono::milliseconds timeout) {
  AccessibilityScript script;
  {
    std::lock_guard lock(mutex_);
    script = accessibility_;
  }
  return script ? script(hwnd, x, y, timeout) : std::nullopt;
}

std::optional<std::string> FakePlatform::page_address_of(WindowHandle hwnd,
                                                         std::chrono::milliseconds) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? std::nullopt : it->second.page_address;
}

void FakePlatform::set_process_listing_fails(bool fails) {
  std::lock_guard lock(mutex_);
  process_listing_fails_ = fails;
}

void FakePlatform::send_mouse(const MouseEvent& e) {
  std::vector<std::shared_ptr<ListenerState>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& l : listeners_)
      if (l->on_mouse) targets.push_back(l);
  }
  for (auto& l : targets) l->on_mouse(e);
}

void FakePlatform::send_key(const KeyEvent& e) {
  std::vector<std::shared_ptr<ListenerState>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& l : listeners_)
      if (l->on_key) targets.push_back(l);
  }
  for (auto& l : targets) l->on_key(e);
}

int FakePlatform::grabs_opened() const {
  std::lock_guard lock(mutex_);
  return grabs_opened_;
}

int FakePlatform::running_mouse_listeners() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(),
                                        [](auto& l) { return static_cast<bool>(l->on_mouse); }));
}

std::vector<WindowHandle> FakePlatform::enum_windows() {
  std::lock_guard lock(mutex_);
  return z_order_;
}

bool FakePlatform::is_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  return windows_.count(hwnd) > 0;
}

bool FakePlatform::is_window_visible(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.visible;
}

std::string FakePlatform::get_window_text(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? std::string() : it->second.title;
}

std::optional<WindowHandle> FakePlatform::get_foreground_window() {
  std::lock_guard lock(mutex_);
  if (foreground_fails_) throw PlatformError("foreground window query failed");
  return foreground_;
}

std::optional<Rect> FakePlatform::get_window_rect(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.rect_fails) return std::nullopt;
  const Rect& r = it->second.rect;
  if (it->second.minimised) return Rect{-32000, -32000, -32000 + r.width(), -32000 + r.height()};
  return r;
}

VirtualScreen FakePlatform::get_virtual_screen() {
  std::lock_guard lock(mutex_);
  return screen_;
}

bool FakePlatform::is_tool_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.tool;
}

std::optional<ProcessId> FakePlatform::get_window_process_id(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return std::nullopt;
  return it->second.pid;
}

void FakePlatform::set_own_process_id(ProcessId pid) {
  std::lock_guard lock(mutex_);
  own_pid_ = pid;
}

ProcessId FakePlatform::own_process_id() {
  std::lock_guard lock(mutex_);
  return own_pid_;
}

std::vector<ProcessId> FakePlatform::enum_processes() {
  std::lock_guard lock(mutex_);
  std::vector<ProcessId> ids;
  if (process_listing_fails_) return ids;
  for (auto& [pid, path] : processes_) ids.push_back(pid);
  return ids;
}

std::string FakePlatform::get_process_image_path(ProcessId pid) {
  std::lock_guard lock(mutex_);
  auto it = processes_.find(pid);
  return it == processes_.end() ? std::string() : it->second;
}

std::optional<ProcessId> FakePlatform::get_parent_process_id(ProcessId pid) {
  std::lock_guard lock(mutex_);
  auto it = parents_.find(pid);
  if (it == parents_.end() || !processes_.count(pid)) return std::nullopt;
  return it->second;
}

std::optional<WindowHandle> FakePlatform::top_level_window_at(int x, int y) {
  std::lock_guard lock(mutex_);
  if (window_at_fails_) throw PlatformError("window at point query failed");
  if (x < screen_.x || y < screen_.y || x >= screen_.x + screen_.width ||
      y >= screen_.y + screen_.height)
    return std::nullopt;
  for (WindowHandle hwnd : z_order_) {
    const FakeWindow& w = windows_.at(hwnd);
    if (!w.visible || w.minimised) continue;
    if (x >= w.rect.left && x < w.rect.right && y >= w.rect.top && y < w.rect.bottom) return hwnd;
  }
  return std::nullopt;
}

bool FakePlatform::is_popup_of(WindowHandle window, WindowHandle owner) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && windows_.count(owner) && it->second.popup_of == owner;
}

void FakePlatform::restore_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) throw PlatformError("invalid window handle " + std::to_string(hwnd));
  it->second.visible = true;
  it->second.minimised = false;
}

void FakePlatform::activate_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  if (!windows_.count(hwnd)) throw PlatformError("invalid window handle " + std::to_string(hwnd));
  if (activate_refused_) throw PlatformError("the window manager refused the activation");
  foreground_ = hwnd;
}

namespace {

class FakeGrabber : public ScreenGrabber {
 public:
  FakeGrabber(RgbImage desktop, VirtualScreen vs, bool fails)
      : desktop_(std::move(desktop)), vs_(vs), fails_(fails) {}
  RgbImage grab(int left, int top, int width, int height) override {
    if (fails_) throw PlatformError("screen grab failed");
    RgbImage out(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int sx = left - vs_.x + x, sy = top - vs_.y + y;
        if (sx >= 0 && sy >= 0 && sx < desktop_.width && sy < desktop_.height)
          std::memcpy(out.at(x, y), desktop_.at(sx, sy), 3);
      }
    }
    return out;
  }

 private:
  RgbImage desktop_;
  VirtualScreen vs_;
  bool fails_;
};

}  // namespace

std::unique_ptr<ScreenGrabber> FakePlatform::open_screen_grabber() {
  std::lock_guard lock(mutex_);
  ++grabs_opened_;
  return std::make_unique<FakeGrabber>(desktop_, screen_, grab_fails_);
}

std::optional<RgbImage> FakePlatform::print_window(WindowHandle hwnd) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return std::nullopt;
  return it->second.printed;
}

std::unique_ptr<InputListener> FakePlatform::create_mouse_listener(MouseCallback on_event) {
  auto state = std::make_shared<ListenerState>();
  state->on_mouse = std::move(on_event);
  return std::make_unique<FakeListener>(*this, state);
}

std::unique_ptr<InputListener> FakePlatform::create_keyboard_listener(KeyCallback on_event) {
  auto state = std::make_shared<ListenerState>();
  state->on_key = std::move(on_event);
  return std::make_unique<FakeListener>(*this, state);
}

}  // namespace clickory::platform
