#pragma once
// The front-end choice read from ui_config.json.

#include <string>

namespace clickory::launcher {

// "ui_framework" names that the start-up knows; any other name means the classic front end.
inline constexpr const char* MODERN_UI_NAME = "qt";   // compared without regard to case
inline constexpr const char* DEFAULT_UI_NAME = "tk";  // the classic front end

// The "ui_framework" text of ui_config.json in the resource directory, or DEFAULT_UI_NAME
// when the file or the member is missing or the member is not text. A file that cannot be
// read or is no JSON object prints "Warning: Could not load UI config: {e}" and gives the
// default as well.
std::string load_ui_config();

// The "step_captions" flag of ui_config.json: false only when the member is the JSON value
// false; a missing file, member or other value keeps captions on. Quiet: a file that cannot
// be read was already reported at start-up.
bool load_step_captions();

// Whether `name` selects the modern front end.
bool is_modern_ui(const std::string& name);

}  // namespace clickory::launcher
