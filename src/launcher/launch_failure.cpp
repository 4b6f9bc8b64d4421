#include "launcher/launch_failure.h"

#include "common/console.h"

namespace clickory::launcher {

void print_trace(const LaunchFailure& failure) {
  console::line("Traceback (most recent call last):");
  for (const auto& frame : failure.frames()) console::line("  in " + frame);
  console::line(failure.kind() + ": " + failure.what());
}

}  // namespace clickory::launcher
