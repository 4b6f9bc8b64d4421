#pragma once
// Real-looking content for the benchmark: text-heavy windows drawn with core X fonts.

#include <memory>
#include <vector>

#include "support/x11_test_window.h"

namespace clickory::bench {

// Opens an editor-like light window over most of the screen and a terminal-like dark one,
// both full of text, and returns them (they stay while held).
std::vector<std::unique_ptr<testing::TestWindow>> open_text_windows(int screen_width, int screen_height);

}  // namespace clickory::bench
