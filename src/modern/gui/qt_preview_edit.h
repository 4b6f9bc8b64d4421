#pragma once
// The preview-and-edit screen: one card per screenshot of the current capture, to mark,
// describe, annotate, delete and export.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "util/screenshot_record.h"

namespace clickory::modern {

// What the screen hands back: the records to export and the mode ("marked" or "all"), or
// both absent when the user closed it without exporting.
using PreviewResult =
    std::pair<std::optional<std::vector<ScreenshotRecord>>, std::optional<std::string>>;

// Opens the screen modally (without a parent window) over the images of capture_dir that are
// not older than session_start_time, and returns once it has closed. Creates the Qt
// application object if the process has none yet.
PreviewResult show_preview_edit_screen(const std::string& capture_dir, WallTime session_start_time);

}  // namespace clickory::modern
