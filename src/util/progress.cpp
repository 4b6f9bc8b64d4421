#include "util/progress.h"

#include <mutex>

#include "common/cancellation.h"

namespace clickory::util {
namespace {

std::mutex& progress_mutex() {
  static std::mutex m;
  return m;
}

ProgressHandler& progress_handler() {
  static ProgressHandler handler;
  return handler;
}

}  // namespace

void report_progress(std::size_t done, std::size_t total, const std::string& item) {
  throw_if_cancelled();
  report_phase_progress({done, total, item, {}});
}

void report_phase_progress(const ProgressStep& step) {
  ProgressHandler handler;
  {
    std::lock_guard lock(progress_mutex());
    handler = progress_handler();
  }
  if (handler) handler(step);
}

void set_progress_handler(ProgressHandler handler) {
  std::lock_guard lock(progress_mutex());
  progress_handler() = std::move(handler);
}

}  // namespace clickory::util
