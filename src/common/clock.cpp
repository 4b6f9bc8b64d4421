#include "common/clock.h"

#include <mutex>
#include <thread>

namespace clickory {
namespace {

class SystemClock : public Clock {
 public:
  WallTime now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(double seconds) const override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

struct ClockSlot {
  std::mutex mutex;
  std::shared_ptr<const Clock> current;
};

// Never destroyed: detached threads may read the clock while the process exits.
ClockSlot& slot() {
  static ClockSlot* s = new ClockSlot{{}, std::make_shared<SystemClock>()};
  return *s;
}

}  // namespace

double to_seconds(WallTime t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::shared_ptr<const Clock> clock() {
  ClockSlot& s = slot();
  std::lock_guard lock(s.mutex);
  return s.current;
}

void set_clock(std::shared_ptr<const Clock> c) {
  ClockSlot& s = slot();
  std::lock_guard lock(s.mutex);
  s.current = c ? std::move(c) : std::make_shared<SystemClock>();
}

struct ManualClock::Impl {
  mutable std::mutex mutex;
  WallTime now;
};

ManualClock::ManualClock(WallTime start) : impl_(std::make_shared<Impl>()) { impl_->now = start; }

WallTime ManualClock::now() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->now;
}

void ManualClock::sleep_for(double seconds) const {
  if (seconds <= 0) return;
  std::lock_guard lock(impl_->mutex);
  impl_->now += std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
}

void ManualClock::advance(double seconds) { sleep_for(seconds); }

void ManualClock::set(WallTime t) {
  std::lock_guard lock(impl_->mutex);
  impl_->now = t;
}

}  // namespace clickory
