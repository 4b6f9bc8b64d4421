#pragma once
// The start-up: front-end choice, banner, and the modern front end with its fallback.

#include <filesystem>
#include <functional>

namespace clickory::launcher {

struct FrontEnds {
  std::function<void()> start_classic;   // runs the classic window until it is closed
  std::filesystem::path modern_library;  // the modern front end's shared library
};

// Reads the choice, prints the banner and runs the chosen front end, falling back once from
// the modern to the classic one. Returns the exit code: 0 once the last window has closed.
int run_start_up(const FrontEnds& front_ends, int argc, char** argv);

}  // namespace clickory::launcher
