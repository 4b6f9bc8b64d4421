// TEMPORARY stand-in so that the front end links before the review screen exists.
// DELETE AT MERGE: qt_preview_edit.cpp provides the real show_preview_edit_screen.
#include "modern/gui/qt_preview_edit.h"

namespace clickory::modern {

PreviewResult show_preview_edit_screen(const std::string&, WallTime) { return {}; }

}  // namespace clickory::modern
