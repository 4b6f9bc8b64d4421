#pragma once
// A scriptable terminal for tests: the streams are terminals when the test says so, and
// stop requests come when the test sends them (on the calling thread).

#include <mutex>

#include "platform/terminal.h"

namespace clickory::platform {

class FakeTerminal : public Terminal {
 public:
  void set_is_terminal(StandardStream stream, bool is_terminal);
  // Delivers a stop request to the watcher, if one is set; false when none is.
  bool send_stop_request(StopRequest request);

  bool is_terminal(StandardStream stream) override;
  void watch_stop_requests(StopRequestHandler handler) override;

 private:
  std::mutex mutex_;
  bool output_terminal_ = false;
  bool error_terminal_ = false;
  StopRequestHandler handler_;
};

}  // namespace clickory::platform
