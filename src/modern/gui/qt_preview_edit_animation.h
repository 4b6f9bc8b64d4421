#pragma once
// The animation export of the preview-and-edit screen: format, duration and file questions,
// then the export and its result box.

#include <string>
#include <vector>

#include "util/screenshot_record.h"

class QWidget;

namespace clickory::modern {

// The tool tip of the MP4 option when this build cannot write videos.
extern const char* const MP4_UNAVAILABLE_TIP;
// The format question's option that covers sensitive text in the frames.
extern const char* const COVER_TEXT_OPTION;

// Asks for the format, the time per screenshot and the file, writes the animation of
// `records` (the marked cards, in screen order) where the user chose, and shows the outcome.
// Every question can be cancelled; nothing is written then.
void run_animation_export(QWidget* parent, const std::vector<ScreenshotRecord>& records,
                          const std::string& capture_dir);

}  // namespace clickory::modern
