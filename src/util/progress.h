#pragma once
// Progress of the exports, item by item, behind a replaceable handler (the command line
// draws it; the windows show none).

#include <cstddef>
#include <functional>
#include <string>

namespace clickory::util {

struct ProgressStep {
  std::size_t done = 0;   // items finished so far
  std::size_t total = 0;  // items of the whole export
  std::string item;       // the name of the item just finished, empty before the first
  std::string phase;      // a pass before the export's own, named for the user; empty for it
};

using ProgressHandler = std::function<void(const ProgressStep&)>;

// Raises WorkCancelled when the work was cancelled, otherwise tells the handler (if any).
void report_progress(std::size_t done, std::size_t total, const std::string& item = "");

// Tells the handler (if any) without checking for cancellation: for work that checks by
// itself and calls from threads of its own, one call at a time.
void report_phase_progress(const ProgressStep& step);

// Replaces the handler; nullptr reports nothing.
void set_progress_handler(ProgressHandler handler);

}  // namespace clickory::util
