#include <X11/Xlib.h>
#include <tcl.h>

#include <map>
#include <mutex>

#include "platform/toolkit_connection.h"

namespace clickory::platform {

namespace {

// The loss handler of each guarded connection. A toolkit may guard one connection again
// (each new interpreter on a thread shares that thread's connection): the newer handler
// replaces the older one. Never destroyed: toolkit threads may outlive main.
struct Guarded {
  std::mutex mutex;
  std::map<Display*, std::function<void()>> on_lost;
};
Guarded& guarded() {
  static Guarded* shared = new Guarded();
  return *shared;
}
XIOErrorHandler previous_handler = nullptr;

bool is_guarded(Display* display) {
  std::lock_guard lock(guarded().mutex);
  return guarded().on_lost.count(display) > 0;
}

// Xlib's default IO error handler exits before any exit handler is asked; for guarded
// connections the handler returns so that the exit handler below decides.
int on_toolkit_io_error(Display* display) {
  if (is_guarded(display) || previous_handler == nullptr) return 0;
  return previous_handler(display);
}

void run_on_lost(Display* display, void*) {
  std::function<void()> on_lost;
  {
    std::lock_guard lock(guarded().mutex);
    auto found = guarded().on_lost.find(display);
    if (found != guarded().on_lost.end()) on_lost = found->second;
  }
  // Returning keeps the process alive; Xlib then fails every later request at once.
  if (on_lost) on_lost();
}

}  // namespace

int guard_toolkit_connection(void* native_connection, std::function<void()> on_lost) {
  if (native_connection == nullptr) return -1;
  auto* display = static_cast<Display*>(native_connection);
  {
    std::lock_guard lock(guarded().mutex);
    guarded().on_lost[display] = std::move(on_lost);
  }
  static std::once_flag once;
  std::call_once(once, [] { previous_handler = XSetIOErrorHandler(on_toolkit_io_error); });
  XSetIOErrorExitHandler(display, run_on_lost, nullptr);
  return ConnectionNumber(display);
}

void stop_watching_toolkit_connection(int descriptor) {
  if (descriptor >= 0) Tcl_DeleteFileHandler(descriptor);
}

}  // namespace clickory::platform
