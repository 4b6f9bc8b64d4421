#pragma once
// Whether Qt can make its application object here. Qt ends the whole process when it finds
// no usable platform plugin, so this is asked before the application object is made.

#include <optional>
#include <string>

namespace clickory::modern {

// Nothing when the platform plugin Qt will choose (QT_QPA_PLATFORM, or "xcb") loads and,
// for the X11 one, a display is reachable; otherwise the reason. A plugin that loads stays
// loaded for the application object to use.
std::optional<std::string> qt_platform_unusable_reason();

}  // namespace clickory::modern
