#pragma once
// The operating-system services Clickory relies on, behind one interface.
// Backends: X11 (Linux), Win32 (Windows) and a scriptable fake for tests.
// Each call maps onto one service of the window system; nothing here is cached.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/rgb_image.h"

namespace clickory::platform {

// A top-level window: the HWND on Windows, the X11 window id on Linux. Printed in decimal.
using WindowHandle = std::uint64_t;
using ProcessId = std::uint32_t;

// Virtual-screen pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The virtual desktop as the system reports it: origin (may be negative) and size.
struct VirtualScreen {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Raised by a service that fails (no display, refused request, lost connection).
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MouseEvent {
  int x = 0;  // virtual-screen position of the pointer
  int y = 0;
  std::string button;    // "Button.left", "Button.right", "Button.middle", "Button.x1", ...
  bool pressed = false;  // false for a release
};

struct KeyEvent {
  std::string character;  // the typed character as UTF-8, empty when the key has none
  std::string name;       // the listener's name for the key, e.g. "Key.enter"
};

// A global listener running on a thread of its own from start() until stop().
class InputListener {
 public:
  virtual ~InputListener() = default;
  // Starts the listener thread; raises PlatformError when listening is impossible.
  virtual void start() = 0;
  // Asks the listener to stop; callable from any thread, also before start or twice.
  virtual void stop() = 0;
  // Blocks until the listener has stopped (returns at once if it never started).
  virtual void wait() = 0;
};

using MouseCallback = std::function<void(const MouseEvent&)>;
using KeyCallback = std::function<void(const KeyEvent&)>;

// An element that encloses another and has a name of its own: a menu, a dialog, a tab.
struct AccessibleAncestor {
  std::string name;
  std::string role;
  bool operator==(const AccessibleAncestor&) const = default;
};

// What the accessibility interfaces tell about the element under a point. Roles are plain
// words shared by every backend: "button", "menu item", "menu", "menu bar", "check box",
// "radio button", "text field", "password field", "combo box", "list item", "tab", "link",
// "slider", "dialog", "window", ... or the system's own word for rarer kinds.
struct AccessibleElement {
  std::string name;  // may be empty; never a text field's content
  std::string role;  // empty when the system gives none
  // The nearest named ancestors below the top-level window, innermost first.
  std::vector<AccessibleAncestor> ancestors;
  bool is_password = false;
  bool operator==(const AccessibleElement&) const = default;
};

// An opened screen-grab facility; one per grab, closed when destroyed.
class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;
  // Grabs the rectangle (virtual-screen coordinates) as RGB; raises PlatformError on failure.
  virtual RgbImage grab(int left, int top, int width, int height) = 0;
  // The same into `picture`, whose pixel memory a backend may use again: where freed memory
  // goes back to the system at once, a screen's worth of fresh pages costs more than the grab.
  virtual void grab_into(RgbImage& picture, int left, int top, int width, int height) {
    picture = grab(left, top, width, height);
  }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Human-readable backend name ("x11", "win32", "fake").
  virtual std::string name() const = 0;

  // Top-level windows, topmost first (EnumWindows).
  virtual std::vector<WindowHandle> enum_windows() = 0;
  // False once the window is gone (IsWindow).
  virtual bool is_window(WindowHandle hwnd) = 0;
  // False while hidden or minimised-and-unmapped (IsWindowVisible).
  virtual bool is_window_visible(WindowHandle hwnd) = 0;
  // The title, empty if none (GetWindowText).
  virtual std::string get_window_text(WindowHandle hwnd) = 0;
  // The focused top-level window or nothing; raises PlatformError when the query fails.
  virtual std::optional<WindowHandle> get_foreground_window() = 0;
  // The window with its frame, or nothing when it cannot be read (GetWindowRect).
  virtual std::optional<Rect> get_window_rect(WindowHandle hwnd) = 0;
  // The virtual desktop (GetSystemMetrics 76 to 79); raises PlatformError without a display.
  virtual VirtualScreen get_virtual_screen() = 0;
  // Whether the window is a tool window (WS_EX_TOOLWINDOW).
  virtual bool is_tool_window(WindowHandle hwnd) = 0;
  // The owning process (GetWindowThreadProcessId), or nothing when unknown.
  virtual std::optional<ProcessId> get_window_process_id(WindowHandle hwnd) = 0;

  // The id of this process (GetCurrentProcessId).
  virtual ProcessId own_process_id() = 0;
  // Marks a window this program made (a toolkit's window id) as this process's, where the
  // system does not tell by itself, so that get_window_process_id names this process: X11
  // toolkits such as Tk leave _NET_WM_PID unset; Windows knows every window's process.
  // Never raises.
  virtual void claim_window(WindowHandle hwnd) { (void)hwnd; }
  // The window the user worked in before turning to this program: the foreground window
  // when it belongs to another process, else the topmost visible titled window of another
  // process (the systems raise a window that is activated); nothing when there is none.
  // Never raises.
  virtual std::optional<WindowHandle> previously_active_window();
  // Ids of all running processes (EnumProcesses); empty when listing fails.
  virtual std::vector<ProcessId> enum_processes() = 0;
  // Full path of the process's main executable, or empty text when it cannot be read.
  virtual std::string get_process_image_path(ProcessId pid) = 0;
  // The process that started this one (the parent in /proc, the process snapshot on
  // Windows), or nothing when the process is gone or has none.
  virtual std::optional<ProcessId> get_parent_process_id(ProcessId pid) {
    (void)pid;
    throw PlatformError("this platform cannot tell a process's parent");
  }

  // The top-level window that a press at the virtual-screen point lands in (WindowFromPoint
  // and GetAncestor GA_ROOT), or nothing over the bare desktop and off every screen;
  // raises PlatformError when the query fails.
  virtual std::optional<WindowHandle> top_level_window_at(int x, int y) {
    (void)x;
    (void)y;
    throw PlatformError("this platform cannot tell the window under a point");
  }

  // True when `window` is a pop-up of `owner`'s program (an open menu, a drop-down list):
  // shown above the program's windows for a moment, without a frame and without taking the
  // focus. Never raises; false when either window is gone or the system cannot tell.
  virtual bool is_popup_of(WindowHandle window, WindowHandle owner) {
    (void)window;
    (void)owner;
    return false;
  }

  // The accessible element under the virtual-screen point inside the top-level window, read
  // within `timeout`; nothing when nothing is known (no accessibility service, a program
  // that offers none, no answer in time, the window gone). Never raises and never waits
  // much longer than `timeout`, whatever the program under the point does.
  virtual std::optional<AccessibleElement> accessible_element_at(
      WindowHandle hwnd, int x, int y, std::chrono::milliseconds timeout) {
    (void)hwnd;
    (void)x;
    (void)y;
    (void)timeout;
    return std::nullopt;
  }

  // The address of the page a browser's top-level window shows, where the browser's
  // accessibility tree exposes it, read within `timeout`; nothing otherwise. Never raises
  // and never waits much longer than `timeout`.
  virtual std::optional<std::string> page_address_of(WindowHandle hwnd,
                                                     std::chrono::milliseconds timeout) {
    (void)hwnd;
    (void)timeout;
    return std::nullopt;
  }

  // Brings a minimised window back (ShowWindow SW_RESTORE); raises PlatformError on failure.
  virtual void restore_window(WindowHandle hwnd) = 0;
  // Makes the window the foreground window the way the system accepts from a tool
  // (on Windows: input attachment, SetForegroundWindow, the Alt tap); raises PlatformError
  // when refused.
  virtual void activate_window(WindowHandle hwnd) = 0;

  // Opens the screen-grab facility; raises PlatformError when grabbing is impossible.
  virtual std::unique_ptr<ScreenGrabber> open_screen_grabber() = 0;
  // The window's own picture even when it is off the desktop (PrintWindow with flag 2),
  // or nothing when the system gives none.
  virtual std::optional<RgbImage> print_window(WindowHandle hwnd) = 0;

  // Global listeners (not started yet); each reports on its own thread.
  virtual std::unique_ptr<InputListener> create_mouse_listener(MouseCallback on_event) = 0;
  virtual std::unique_ptr<InputListener> create_keyboard_listener(KeyCallback on_event) = 0;
};

// The platform of this process. The backend is chosen once, at first use: the build's
// native backend, or the fake one when CLICKORY_PLATFORM=fake.
std::shared_ptr<Platform> current();
// Replaces the platform (nullptr returns to the native one). Tests only.
void set_current(std::shared_ptr<Platform> p);
// The native backend of this build (defined by the backend's own source file).
std::shared_ptr<Platform> make_native_platform();

}  // namespace clickory::platform
