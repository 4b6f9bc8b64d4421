#pragma once
// A stop request that also cuts short the pause of the thread it is meant for.

#include <condition_variable>
#include <mutex>

namespace clickory::web {

class StopSignal {
 public:
  void request();
  bool requested() const;
  // Pauses for `seconds`; gives true as soon as a stop was requested. Under an injected
  // manual clock the pause is the clock's own (it moves time on and returns).
  bool wait_for(double seconds);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
};

}  // namespace clickory::web
