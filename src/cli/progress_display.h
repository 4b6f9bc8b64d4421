#pragma once
// Progress of an export on the console: a bar with the item count and an estimate of the
// time left when standard error is a terminal, otherwise one "[PROGRESS]" line per item.
// The exports' own console lines keep coming; the bar is drawn again below each of them.

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/clock.h"
#include "util/progress.h"

namespace clickory::cli {

// The bar line without the carriage return: "{label} [####......] {done}/{total} {time left}".
std::string progress_bar_text(const std::string& label, std::size_t done, std::size_t total,
                              std::optional<double> seconds_left, std::size_t width = 30);

// "about 1:05 left", or "estimating time left" without an estimate.
std::string time_left_text(std::optional<double> seconds_left);

// Seconds left at the pace so far, or nothing before the first item is done.
std::optional<double> estimate_seconds_left(std::size_t done, std::size_t total, double elapsed_s);

class ProgressDisplay {
 public:
  // `bar` draws the bar on `bar_stream`; without it each item becomes a console line.
  ProgressDisplay(std::string label, bool bar, std::FILE* bar_stream = stderr);
  ~ProgressDisplay();  // clears the bar and routes the console as before
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void on_step(const util::ProgressStep& step);

 private:
  void on_console_line(const std::string& line);
  void draw_locked();
  void clear_locked();

  std::string label_;
  bool bar_;
  std::FILE* bar_stream_;
  std::mutex mutex_;
  WallTime started_;
  std::optional<util::ProgressStep> last_;
};

}  // namespace clickory::cli
