#pragma once
// A scriptable platform for unit tests: windows, focus, processes, pictures and input
// are whatever the test says. Synthetic input is delivered on the calling thread.

#include <map>
#include <mutex>
#include <set>

#include "platform/platform.h"

namespace clickory::platform {

struct FakeWindow {
  std::string title;
  Rect rect{0, 0, 100, 100};
  bool visible = true;
  bool tool = false;
  std::optional<ProcessId> pid;
  std::optional<RgbImage> printed;  // what print_window gives; nothing means failure
  bool rect_fails = false;
  bool minimised = false;  // shown off the desktop, as Windows reports minimised windows
  std::optional<WindowHandle> popup_of;     // an open menu or list of that window's program
  std::optional<std::string> page_address;  // what page_address_of gives
};

class FakePlatform : public Platform {
 public:
  std::string name() const override { return "fake"; }

  // --- scripting ---
  // Adds a window on top of the z-order and returns its handle.
  WindowHandle add_window(FakeWindow w);
  // Adds a window on top under a handle of the test's choice, as a window system that hands
  // a gone window's id to a new one does.
  void add_window_as(WindowHandle hwnd, FakeWindow w);
  void remove_window(WindowHandle hwnd);
  // Puts the window on top of the z-order.
  void raise_window(WindowHandle hwnd);
  void update_window(WindowHandle hwnd, const std::function<void(FakeWindow&)>& change);
  void set_foreground(std::optional<WindowHandle> hwnd);
  void set_foreground_fails(bool fails);
  void set_virtual_screen(VirtualScreen vs);
  // The desktop picture that grabs are cut from; its top-left is the virtual screen's origin.
  void set_desktop(RgbImage desktop);
  void set_grab_fails(bool fails);
  void set_activate_refused(bool refused);
  void add_process(ProcessId pid, std::string image_path);
  void remove_process(ProcessId pid);
  void set_parent_process(ProcessId pid, ProcessId parent);
  // The id own_process_id gives (4242 unless told).
  void set_own_process_id(ProcessId pid);
  // Makes top_level_window_at raise PlatformError.
  void set_window_at_fails(bool fails);
  void set_process_listing_fails(bool fails);
  // What accessible_element_at answers (on the caller's thread, so a script may block to
  // play a program that is slow to answer); without a script nothing is known.
  using AccessibilityScript = std::function<std::optional<AccessibleElement>(
      WindowHandle, int x, int y, std::chrono::milliseconds timeout)>;
  void set_accessibility(AccessibilityScript script);
  // Sends an event to every running listener.
  void send_mouse(const MouseEvent& e);
  void send_key(const KeyEvent& e);
  // Counts for assertions.
  int grabs_opened() const;
  int running_mouse_listeners() const;

  // --- Platform ---
  std::vector<WindowHandle> enum_windows() override;
  bool is_window(WindowHandle hwnd) override;
  bool is_window_visible(WindowHandle hwnd) override;
  std::string get_window_text(WindowHandle hwnd) override;
  std::optional<WindowHandle> get_foreground_window() override;
  std::optional<Rect> get_window_rect(WindowHandle hwnd) override;
  VirtualScreen get_virtual_screen() override;
  bool is_tool_window(WindowHandle hwnd) override;
  std::optional<ProcessId> get_window_process_id(WindowHandle hwnd) override;
  ProcessId own_process_id() override;
  std::vector<ProcessId> enum_processes() override;
  std::string get_process_image_path(ProcessId pid) override;
  std::optional<ProcessId> get_parent_process_id(ProcessId pid) override;
  // The topmost shown window whose rectangle holds the point; nothing off the virtual screen.
  std::optional<WindowHandle> top_level_window_at(int x, int y) override;
  bool is_popup_of(WindowHandle window, WindowHandle owner) override;
  void restore_window(WindowHandle hwnd) override;
  void activate_window(WindowHandle hwnd) override;
  std::optional<AccessibleElement> accessible_element_at(
      WindowHandle hwnd, int x, int y, std::chrono::milliseconds timeout) override;
  std::optional<std::string> page_address_of(WindowHandle hwnd,
                                             std::chrono::milliseconds timeout) override;
  std::unique_ptr<ScreenGrabber> open_screen_grabber() override;
  std::optional<RgbImage> print_window(WindowHandle hwnd) override;
  std::unique_ptr<InputListener> create_mouse_listener(MouseCallback on_event) override;
  std::unique_ptr<InputListener> create_keyboard_listener(KeyCallback on_event) override;

  struct ListenerState;

 private:
  mutable std::mutex mutex_;
  WindowHandle next_handle_ = 1001;
  std::vector<WindowHandle> z_order_;  // topmost first
  std::map<WindowHandle, FakeWindow> windows_;
  std::optional<WindowHandle> foreground_;
  bool foreground_fails_ = false;
  VirtualScreen screen_{0, 0, 1920, 1080};
  RgbImage desktop_;
  bool grab_fails_ = false;
  bool activate_refused_ = false;
  std::map<ProcessId, std::string> processes_;
  std::map<ProcessId, ProcessId> parents_;
  ProcessId own_pid_ = 4242;
  bool window_at_fails_ = false;
  bool process_listing_fails_ = false;
  AccessibilityScript accessibility_;
  int grabs_opened_ = 0;
  std::set<std::shared_ptr<ListenerState>> listeners_;

  friend class FakeListener;
  void unregister(const std::shared_ptr<ListenerState>& l);
};

}  // namespace clickory::platform
