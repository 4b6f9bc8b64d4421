#pragma once
// Helpers for end-to-end capture tests on the private X desktop.

#include <filesystem>
#include <string>
#include <vector>

#include "support/console_capture.h"

namespace clickory::testing {

struct Pixel {
  int r = -1, g = -1, b = -1;
  bool operator==(const Pixel&) const = default;
};

// A PNG as an independent reader (Pillow) sees it.
struct PngProbe {
  int width = 0, height = 0;
  std::string mode;            // "RGB" for our screenshots
  std::vector<Pixel> pixels;   // at the asked points, in order
};

// Reads `png` with /usr/bin/python3 and Pillow; fails the test when it cannot.
PngProbe probe_png(const std::filesystem::path& png, const std::vector<std::pair<int, int>>& points);

// Types `key` into the focused target until the hook reports it, which proves that both
// of its listeners are running. False when that never happens.
bool wait_until_hook_listens(const ConsoleCapture& console, const std::string& key = "k");

// Paths of the "[SCREENSHOT] Saved: " lines so far.
std::vector<std::filesystem::path> saved_paths(const ConsoleCapture& console);

}  // namespace clickory::testing
