#pragma once
// The console side of the process: whether a standard stream is a terminal, and requests
// to end the program from outside (Ctrl+C, a termination request) delivered as calls.
// Backends: POSIX signals, Windows console control events, and a fake for tests.

#include <functional>
#include <memory>

namespace clickory::platform {

enum class StandardStream { output, error };

// Ctrl+C (SIGINT, CTRL_C_EVENT) or a request to terminate (SIGTERM, the console closing).
enum class StopRequest { interrupt, terminate };

using StopRequestHandler = std::function<void(StopRequest)>;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Whether the stream goes to an interactive terminal (not a file or a pipe).
  virtual bool is_terminal(StandardStream stream) = 0;
  // From now on every stop request calls `handler` on a thread of its own instead of
  // ending the process. Call once, before the program starts other threads.
  virtual void watch_stop_requests(StopRequestHandler handler) = 0;
};

// The terminal of this process: the native one, or the fake one when CLICKORY_PLATFORM=fake.
std::shared_ptr<Terminal> terminal();
// Replaces it (nullptr returns to the native one). Tests only.
void set_terminal(std::shared_ptr<Terminal> t);
// The native backend of this build (defined by the backend's own source file).
std::shared_ptr<Terminal> make_native_terminal();

}  // namespace clickory::platform
