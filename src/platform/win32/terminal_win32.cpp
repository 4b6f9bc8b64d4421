#include <windows.h>

#include <mutex>

#include "platform/terminal.h"

namespace clickory::platform {
namespace {

std::mutex& handler_mutex() {
  static std::mutex m;
  return m;
}

StopRequestHandler& current_handler() {
  static StopRequestHandler* handler = new StopRequestHandler();  // called while the process exits
  return *handler;
}

// Windows calls this on a thread of its own for every console control event.
BOOL WINAPI on_console_control(DWORD event) {
  StopRequestHandler handler;
  {
    std::lock_guard lock(handler_mutex());
    handler = current_handler();
  }
  if (!handler) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      handler(StopRequest::interrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      handler(StopRequest::terminate);
      return TRUE;
    default:
      return FALSE;
  }
}

class Win32Terminal : public Terminal {
 public:
  bool is_terminal(StandardStream stream) override {
    HANDLE h =
        GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
  }

  void watch_stop_requests(StopRequestHandler handler) override {
    {
      std::lock_guard lock(handler_mutex());
      current_handler() = std::move(handler);
    }
    SetConsoleCtrlHandler(on_console_control, TRUE);
  }
};

}  // namespace

std::shared_ptr<Terminal> make_native_terminal() { return std::make_shared<Win32Terminal>(); }

}  // namespace clickory::platform
