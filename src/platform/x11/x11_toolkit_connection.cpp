#include <X11/Xlib.h>

#include <mutex>
#include <set>

#include "platform/toolkit_connection.h"

namespace clickory::platform {

namespace {

std::mutex guarded_mutex;
std::set<Display*> guarded;
XIOErrorHandler previous_handler = nullptr;

bool is_guarded(Display* display) {
  std::lock_guard lock(guarded_mutex);
  return guarded.count(display) > 0;
}

// Xlib's default IO error handler exits before any exit handler is asked; for guarded
// connections the handler returns so that the exit handler below decides.
int on_io_error(Display* display) {
  if (is_guarded(display) || previous_handler == nullptr) return 0;
  return previous_handler(display);
}

void run_on_lost(Display*, void* handler) {
  // Returning keeps the process alive; Xlib then fails every later request at once.
  (*static_cast<std::function<void()>*>(handler))();
}

}  // namespace

int guard_toolkit_connection(void* native_connection, std::function<void()> on_lost) {
  if (native_connection == nullptr) return -1;
  auto* display = static_cast<Display*>(native_connection);
  {
    std::lock_guard lock(guarded_mutex);
    guarded.insert(display);
  }
  static std::once_flag once;
  std::call_once(once, [] { previous_handler = XSetIOErrorHandler(on_io_error); });
  // Lives as long as the connection, which the toolkit keeps until the process ends.
  auto* handler = new std::function<void()>(std::move(on_lost));
  XSetIOErrorExitHandler(display, run_on_lost, handler);
  return ConnectionNumber(display);
}

}  // namespace clickory::platform
