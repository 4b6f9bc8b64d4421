#pragma once
// Real windows and synthetic input for desktop tests, on the private X server that
// XvfbSession started. Each window has a connection of its own and is painted by the
// server with its background colour, so it needs no event loop.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace clickory::testing {

struct WindowSpec {
  std::string title = "Clickory test window";  // UTF-8
  int x = 100, y = 100;                        // requested position of the client area
  int width = 400, height = 300;               // client area
  std::uint32_t colour = 0x3366cc;             // 0xRRGGBB background
  bool tool = false;                           // marked as a utility window
  long pid = 0;  // the _NET_WM_PID it carries: 0 this process, another id another program's
};

class TestWindow {
 public:
  // Opens, maps and waits until the window manager has framed and shown the window.
  explicit TestWindow(const WindowSpec& wanted = {});
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // The client window, as platform::WindowHandle names it.
  unsigned long id() const { return window_; }
  // The window's own connection (for drawing into it).
  Display* display() const { return display_; }
  // Iconifies the window and waits until it is no longer shown.
  void minimise();
  // Destroys the window at once (the handle then names nothing).
  void close();

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// Polls `predicate` every few milliseconds until it holds or `timeout` passes.
bool wait_for(const std::function<bool()>& predicate,
              std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Moves the pointer to root (x, y) and presses and releases `button` (1 left, 2 middle,
// 3 right) through XTEST; returns once the server has processed both.
void click_at(int x, int y, unsigned int button = 1);
// Moves the pointer there and presses (or releases) the button only.
void button_at(int x, int y, unsigned int button, bool pressed);
// Presses and releases a key given by its keysym name ("a", "Return", "F1"); with `shift`
// held when asked.
void press_key(const std::string& keysym_name, bool shift = false);
// Root position of the centre of the window's client area.
void client_centre(unsigned long window, int& x, int& y);

}  // namespace clickory::testing
