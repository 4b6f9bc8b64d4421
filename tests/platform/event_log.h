#pragma once
// Events as a listener reported them, waited for without sleeping.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace clickory::testing {

constexpr auto EVENT_TIMEOUT = std::chrono::seconds(5);

template <class Event>
class EventLog {
 public:
  void add(const Event& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    cv_.notify_all();
  }
  std::vector<Event> wait_for(size_t count) {
    return wait_until([&](const std::vector<Event>& events) { return events.size() >= count; });
  }
  std::vector<Event> wait_until(const std::function<bool(const std::vector<Event>&)>& done) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, EVENT_TIMEOUT, [&] { return done(events_); });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

}  // namespace clickory::testing
