#include "cli/stop_requests.h"

#include <cstdio>

#include "cli/command_line.h"
#include "common/cancellation.h"
#include "platform/process_exit.h"

namespace clickory::cli {

void StopRequests::install() {
  platform::terminal()->watch_stop_requests([this](platform::StopRequest r) { receive(r); });
}

void StopRequests::receive(platform::StopRequest request) {
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    again = received_.has_value();
    if (!again) received_ = request;
  }
  // A second request ends the process at once, for work that does not notice the first one.
  // Files are only ever renamed into their final names once complete, so none is cut short.
  if (again) {
    std::fputs("clickory: stopped at once\n", stderr);
    exit_process(exit_status());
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
