#include "web/stop_signal.h"

#include <chrono>

#include "common/clock.h"

namespace clickory::web {

void StopSignal::request() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::requested() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

bool StopSignal::wait_for(double seconds) {
  auto c = clock();
  if (dynamic_cast<const ManualClock*>(c.get())) {
    c->sleep_for(seconds);
    return requested();
  }
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop_; });
  return stop_;
}

}  // namespace clickory::web
