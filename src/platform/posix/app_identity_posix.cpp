#include "platform/app_identity.h"

namespace clickory::platform {

// X11 window managers take the icon from the window's own properties, which Tk sets.
void set_app_user_model_id(const std::string&) {}
void set_window_icons(std::uint64_t, const std::string&) {}

}  // namespace clickory::platform
