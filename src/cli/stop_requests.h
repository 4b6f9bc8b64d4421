#pragma once
// Ctrl+C and termination requests as the command line sees them: they cancel a running
// export and end a recording.

#include <optional>

#include "platform/terminal.h"
#include "web/stop_signal.h"

namespace clickory::cli {

class StopRequests {
 public:
  // Takes the process's stop requests from the platform from now on.
  void install();
  // Notes a request, cancels running work and wakes a waiting recording; a second request
  // ends the process at once.
  void receive(platform::StopRequest request);
  std::optional<platform::StopRequest> received() const;
  // Pauses up to `seconds`; true as soon as a request has come.
  bool wait_for(double seconds);
  // The exit status of a run that a request cut short (130 for Ctrl+C, 143 otherwise).
  int exit_status() const;

 private:
  mutable std::mutex mutex_;
  std::optional<platform::StopRequest> received_;
  web::StopSignal signal_;
};

// The process's one instance.
StopRequests& stop_requests();

}  // namespace clickory::cli
