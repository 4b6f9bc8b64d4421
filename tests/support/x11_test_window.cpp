#include "support/x11_test_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace clickory::testing {
namespace {

Display* open_display() {
  XInitThreads();
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw std::runtime_error("test window: cannot open the private display");
  return d;
}

// One connection for all synthetic input, kept open: input helpers are called often.
struct InputConnection {
  std::unique_lock<std::mutex> lock;
  Display* d;
  InputConnection() : lock(mutex()), d(display()) {}
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static Display*& display_slot() {
    static Display* d = nullptr;
    return d;
  }
  // Reopened when the private server changed (a test may start a second one).
  static Display* display() {
    static std::string name;
    const char* now = std::getenv("DISPLAY");
    Display*& d = display_slot();
    if (!d || !now || name != now) {
      d = open_display();  // an earlier server's connection is left alone: it may be gone
      name = now ? now : "";
    }
    return d;
  }
};

bool has_property(Display* d, Window w, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 16, False, AnyPropertyType, &type,
                     &format, &count, &after, &data);
  if (data) XFree(data);
  return type != None;
}

int map_state(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) ? a.map_state : IsUnmapped;
}

void set_title(Display* d, Window w, const std::string& title) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XStoreName(d, w, title.c_str());
}

void set_pid_and_type(Display* d, Window w, bool tool, long wanted_pid) {
  long pid = wanted_pid != 0 ? wanted_pid : getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  if (!tool) return;
  Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE_UTILITY", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

void place_exactly(Display* d, Window w, const WindowSpec& wanted) {
  // Without user-given position hints a window manager places windows as it likes.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = wanted.x;
  hints.y = wanted.y;
  hints.width = wanted.width;
  hints.height = wanted.height;
  XSetWMNormalHints(d, w, &hints);
}

}  // namespace

TestWindow::TestWindow(const WindowSpec& wanted) : display_(open_display()) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), wanted.x, wanted.y,
                                static_cast<unsigned>(wanted.width),
                                static_cast<unsigned>(wanted.height), 0, 0, wanted.colour);
  set_title(display_, window_, wanted.title);
  set_pid_and_type(display_, window_, wanted.tool, wanted.pid);
  place_exactly(display_, window_, wanted);
  bool shown = false;
  // Under load a window manager can take seconds for its first window, and one still
  // starting up can miss a map request: map again now and then until it is framed.
  for (int attempt = 0; attempt < 6 && !shown; ++attempt) {
    if (attempt > 0) XUnmapWindow(display_, window_);
    XMapWindow(display_, window_);
    XSync(display_, False);
    shown = wait_for(
        [&] {
          return map_state(display_, window_) == IsViewable &&
                 has_property(display_, window_, "_NET_FRAME_EXTENTS") &&
                 has_property(display_, window_, "WM_STATE");
        },
        std::chrono::seconds(5));
  }
  if (!shown) throw std::runtime_error("test window \"" + wanted.title + "\" was never shown");
}

TestWindow::~TestWindow() {
  close();
  XCloseDisplay(display_);
}

void TestWindow::minimise() {
  XIconifyWindow(display_, window_, DefaultScreen(display_));
  XSync(display_, False);
  wait_for([&] { return map_state(display_, window_) != IsViewable; });
}

void TestWindow::close() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

bool wait_for(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void click_at(int x, int y, unsigned int button) {
  button_at(x, y, button, true);
  button_at(x, y, button, false);
}

void button_at(int x, int y, unsigned int button, bool pressed) {
  InputConnection c;
  XTestFakeMotionEvent(c.d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.d, button, pressed, CurrentTime);
  XSync(c.d, False);
}

void press_key(const std::string& keysym_name, bool shift) {
  InputConnection c;
  KeyCode code = XKeysymToKeycode(c.d, XStringToKeysym(keysym_name.c_str()));
  if (!code) throw std::runtime_error("no key for keysym " + keysym_name);
  KeyCode shift_code = XKeysymToKeycode(c.d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(c.d, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(c.d, code, True, CurrentTime);
  XTestFakeKeyEvent(c.d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(c.d, shift_code, False, CurrentTime);
  XSync(c.d, False);
}

void client_centre(unsigned long window, int& x, int& y) {
  InputConnection c;
  XWindowAttributes a{};
  Window child = 0;
  XGetWindowAttributes(c.d, window, &a);
  XTranslateCoordinates(c.d, window, DefaultRootWindow(c.d), a.width / 2, a.height / 2, &x, &y,
                        &child);
}

}  // namespace clickory::testing
