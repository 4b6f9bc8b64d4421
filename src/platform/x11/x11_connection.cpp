#include "platform/x11/x11_connection.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/platform.h"

namespace clickory::platform::x11 {
namespace {

thread_local ErrorTrap* active_trap = nullptr;

// Opening and closing displays touches Xlib's process-wide extension and keyboard tables;
// doing it one thread at a time keeps listener, shot and query threads out of each other's way.
std::mutex& open_close_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

int on_x_error(Display*, XErrorEvent* event) {
  // Errors outside a trap belong to requests whose outcome nobody checks (a window that
  // vanished between two calls); they must never end the process.
  if (active_trap) active_trap->record(event->error_code);
  return 0;
}

// Set while this thread is inside XOpenDisplay, which may already talk to the server.
thread_local std::unique_lock<std::mutex>* opening = nullptr;

int on_io_error(Display*) {
  if (opening) {
    // The display went away while this thread was still opening its connection, before
    // the exit handler below could be set: when this returns, Xlib ends the process
    // with status 1 and no word said. The rest of the program notices the loss on its
    // own connections and ends in its own way, telling the user; this thread stays out
    // of the way meanwhile, and only if nothing ends the process does Xlib's exit follow.
    opening->unlock();
    opening = nullptr;
    std::this_thread::sleep_for(std::chrono::seconds(10));
  }
  return 0;
}

void on_io_error_exit(Display* display, void* lost_flag) {
  // Returning here keeps the process alive: Xlib marks the display dead and every later
  // request on it fails at once. Xlib takes the display's user lock for the exit it
  // expects; releasing it lets other threads use (and close) the dead display.
  static_cast<std::atomic<bool>*>(lost_flag)->store(true);
  XUnlockDisplay(display);
}

void install_handlers_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
  });
}

bool env_is(const char* name, std::string_view value) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == value;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

void require_x_session() {
  if (env_set("WAYLAND_DISPLAY") || env_is("XDG_SESSION_TYPE", "wayland"))
    throw PlatformError(
        "no X display: this is a Wayland session, where screens cannot be grabbed and input "
        "cannot be listened to globally");
  if (!env_set("DISPLAY")) throw PlatformError("no X display: DISPLAY is not set");
}

Connection Connection::open() {
  install_handlers_once();
  if (!env_set("DISPLAY")) throw PlatformError("no X display: DISPLAY is not set");
  const char* name = std::getenv("DISPLAY");
  Connection c;
  {
    std::unique_lock lock(open_close_mutex());
    opening = &lock;
    c.display_ = XOpenDisplay(name);
    opening = nullptr;
  }
  if (!c.display_) throw PlatformError(std::string("no X display: cannot open \"") + name + "\"");
  c.lost_ = std::make_unique<std::atomic<bool>>(false);
  XSetIOErrorExitHandler(c.display_, on_io_error_exit, c.lost_.get());
  return c;
}

Connection::Connection(Connection&& other) noexcept
    : display_(other.display_), lost_(std::move(other.lost_)) {
  other.display_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    display_ = other.display_;
    lost_ = std::move(other.lost_);
    other.display_ = nullptr;
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (display_) {
    std::lock_guard lock(open_close_mutex());
    XCloseDisplay(display_);
  }
  display_ = nullptr;
}

ErrorTrap::ErrorTrap() : outer_(active_trap) { active_trap = this; }

ErrorTrap::~ErrorTrap() { active_trap = outer_; }

bool ErrorTrap::failed(Display* display) {
  XSync(display, False);
  return code_ != 0;
}

std::string describe_error(Display* display, int code) {
  char text[256] = {0};
  XGetErrorText(display, code, text, sizeof text);
  return std::string(text) + " (X error " + std::to_string(code) + ")";
}

}  // namespace clickory::platform::x11
