#include "support/console_capture.h"

#include <algorithm>

#include "common/console.h"

namespace clickory::testing {

ConsoleCapture::ConsoleCapture(bool echo) {
  console::set_echo(echo);
  console::set_sink([this](const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    cv_.notify_all();
  });
}

ConsoleCapture::~ConsoleCapture() {
  console::set_sink(nullptr);
  console::set_echo(true);
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> ConsoleCapture::lines_starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (auto& l : lines())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

bool ConsoleCapture::contains(const std::string& line) const {
  auto all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

bool ConsoleCapture::wait_until(const std::function<bool(const std::vector<std::string>&)>& pred,
                                std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return pred(lines_); });
}

bool ConsoleCapture::wait_for_line(const std::string& line, std::chrono::milliseconds timeout,
                                   bool prefix) const {
  return wait_until(
      [&](const std::vector<std::string>& all) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& l) {
          return prefix ? l.rfind(line, 0) == 0 : l == line;
        });
      },
      timeout);
}

void ConsoleCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace clickory::testing
