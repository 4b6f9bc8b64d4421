#pragma once
// Wall-clock time and waiting, injectable so that tests control time.

#include <chrono>
#include <memory>

namespace clickory {

using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // The wall-clock time now.
  virtual WallTime now() const = 0;
  // Blocks the calling thread for `seconds` (nothing when 0 or less).
  virtual void sleep_for(double seconds) const = 0;
};

// Seconds since the epoch as a fractional number.
double to_seconds(WallTime t);

// The clock every part of the program uses; the real clock unless a test set another.
std::shared_ptr<const Clock> clock();
// Replaces the process clock (nullptr restores the real one). Tests only.
void set_clock(std::shared_ptr<const Clock> c);

// A manual clock for tests: time moves only when told; sleep_for advances it and returns.
class ManualClock : public Clock {
 public:
  explicit ManualClock(WallTime start);
  WallTime now() const override;
  void sleep_for(double seconds) const override;
  void advance(double seconds);
  void set(WallTime t);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace clickory
