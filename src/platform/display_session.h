#pragma once
// The process's connection to the window system as a whole, before any window exists.

#include <optional>
#include <string>

namespace clickory::platform {

// Makes the window system's client library safe for use from several threads. Must run
// before anything else talks to the window system; later calls do nothing.
void prepare_display_for_threads();

// Nothing when a display can be reached now; otherwise why not ("DISPLAY is not set", ...).
std::optional<std::string> display_unreachable_reason();

}  // namespace clickory::platform
