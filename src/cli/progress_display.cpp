#include "cli/progress_display.h"

#include <cmath>

#include "common/console.h"

namespace clickory::cli {
namespace {

constexpr const char* kClearLine = "\r\x1b[K";

std::string two_digits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::optional<double> estimate_seconds_left(std::size_t done, std::size_t total, double elapsed_s) {
  if (done == 0 || total < done) return std::nullopt;
  return elapsed_s / static_cast<double>(done) * static_cast<double>(total - done);
}

std::string time_left_text(std::optional<double> seconds_left) {
  if (!seconds_left) return "estimating time left";
  long seconds = std::lround(std::max(0.0, *seconds_left));
  std::string clock_text =
      seconds >= 3600 ? std::to_string(seconds / 3600) + ":" + two_digits(seconds / 60 % 60)
                      : std::to_string(seconds / 60);
  return "about " + clock_text + ":" + two_digits(seconds % 60) + " left";
}

std::string progress_bar_text(const std::string& label, std::size_t done, std::size_t total,
                              std::optional<double> seconds_left, std::size_t width) {
  std::size_t filled = total == 0 ? width : std::min(width, done * width / total);
  return label + " [" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total) + " " + time_left_text(seconds_left);
}

ProgressDisplay::ProgressDisplay(std::string label, bool bar, std::FILE* bar_stream)
    : label_(std::move(label)), bar_(bar), bar_stream_(bar_stream), started_(clock()->now()) {
  if (!bar_) return;
  // The console lines pass through here so that the bar can step aside for them.
  console::set_echo(false);
  console::set_sink([this](const std::string& line) { on_console_line(line); });
}

ProgressDisplay::~ProgressDisplay() {
  if (!bar_) return;
  console::set_sink(nullptr);
  console::set_echo(true);
  std::lock_guard lock(mutex_);
  clear_locked();
}

void ProgressDisplay::on_step(const util::ProgressStep& step) {
  {
    std::lock_guard lock(mutex_);
    // A pass of its own goes at a pace of its own: the estimate starts again with it.
    if (last_ && last_->phase != step.phase) started_ = clock()->now();
    last_ = step;
    if (bar_) return draw_locked();
  }
  if (step.done == 0) return;
  std::string what = step.phase.empty()  ? step.item
                     : step.item.empty() ? step.phase
                                         : step.phase + ": " + step.item;
  console::line("[PROGRESS] " + std::to_string(step.done) + "/" + std::to_string(step.total) + " " +
                what);
}

void ProgressDisplay::on_console_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  clear_locked();
  std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
  draw_locked();
}

void ProgressDisplay::draw_locked() {
  if (!last_) return;
  double elapsed = std::chrono::duration<double>(clock()->now() - started_).count();
  std::string label = last_->phase.empty() ? label_ : label_ + " (" + last_->phase + ")";
  std::string text = progress_bar_text(label, last_->done, last_->total,
                                       estimate_seconds_left(last_->done, last_->total, elapsed));
  std::fputs(kClearLine, bar_stream_);
  std::fputs(text.c_str(), bar_stream_);
  std::fflush(bar_stream_);
}

void ProgressDisplay::clear_locked() {
  if (!last_) return;
  std::fputs(kClearLine, bar_stream_);
  std::fflush(bar_stream_);
}

}  // namespace clickory::cli
