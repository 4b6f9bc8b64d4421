#pragma once
// Collects console lines while alive and lets a test wait for one without sleeping blindly.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace clickory::testing {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(bool echo = false);
  ~ConsoleCapture();

  std::vector<std::string> lines() const;
  // Lines that start with `prefix`.
  std::vector<std::string> lines_starting(const std::string& prefix) const;
  bool contains(const std::string& line) const;
  // Waits until `pred(lines)` holds or the time-out passes; returns whether it held.
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until a line equal to `line` (or starting with it when `prefix`) was printed.
  bool wait_for_line(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                     bool prefix = false) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<std::string> lines_;
};

}  // namespace clickory::testing
