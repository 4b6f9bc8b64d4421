#include "platform/fake/fake_terminal.h"

namespace clickory::platform {

void FakeTerminal::set_is_terminal(StandardStream stream, bool is_terminal) {
  std::lock_guard lock(mutex_);
  (stream == StandardStream::output ? output_terminal_ : error_terminal_) = is_terminal;
}

bool FakeTerminal::send_stop_request(StopRequest request) {
  StopRequestHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (!handler) return false;
  handler(request);
  return true;
}

bool FakeTerminal::is_terminal(StandardStream stream) {
  std::lock_guard lock(mutex_);
  return stream == StandardStream::output ? output_terminal_ : error_terminal_;
}

void FakeTerminal::watch_stop_requests(StopRequestHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

}  // namespace clickory::platform
