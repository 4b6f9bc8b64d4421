#pragma once
// Owning X connections that never let Xlib end the process, and a scope that turns X
// protocol errors into return values.

#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <string>

namespace clickory::platform::x11 {

// The display named by DISPLAY; raises PlatformError "no X display: ..." when there is
// none (also under a Wayland session, where global grabs and listening are impossible).
void require_x_session();

// One connection to the X server. A lost server marks the connection as lost instead of
// exiting the process; every later request on it fails fast.
class Connection {
 public:
  // Raises PlatformError when the display cannot be opened.
  static Connection open();

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Display* get() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  bool lost() const { return lost_ && lost_->load(); }
  explicit operator bool() const { return display_ != nullptr; }

 private:
  void close();
  Display* display_ = nullptr;
  std::unique_ptr<std::atomic<bool>> lost_;  // stable address handed to Xlib's exit handler
};

// Catches X protocol errors raised on this thread while alive (requests must be synced
// with failed() to see them). Traps may nest.
class ErrorTrap {
 public:
  ErrorTrap();
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to process every request so far; true when one of them failed.
  bool failed(Display* display);
  int error_code() const { return code_; }
  void record(int code) {
    if (!code_) code_ = code;
  }

 private:
  ErrorTrap* outer_;
  int code_ = 0;
};

// "X error <code>" text for messages.
std::string describe_error(Display* display, int code);

}  // namespace clickory::platform::x11
