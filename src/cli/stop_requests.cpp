#include "cli/stop_requests.h"

#include "cli/command_line.h"
#include "common/cancellation.h"

namespace clickory::cli {

void StopRequests::install() {
  platform::terminal()->watch_stop_requests([this](platform::StopRequest r) { receive(r); });
}

void StopRequests::receive(platform::StopRequest request) {
  {
    std::lock_guard lock(mutex_);
    if (!received_) received_ = request;
  }
  request_cancellation();
  signal_.request();
}

std::optional<platform::StopRequest> StopRequests::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool StopRequests::wait_for(double seconds) { return signal_.wait_for(seconds); }

int StopRequests::exit_status() const {
  auto request = received();
  return request == platform::StopRequest::terminate ? EXIT_TERMINATED : EXIT_INTERRUPTED;
}

StopRequests& stop_requests() {
  static StopRequests* requests = new StopRequests();  // the platform's thread outlives main
  return *requests;
}

}  // namespace clickory::cli
