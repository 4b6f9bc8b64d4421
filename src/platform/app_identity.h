#pragma once
// How the window system groups and badges the program's windows (Windows taskbar identity).
// Both calls do nothing where the system has no such notion, and neither reports failures:
// a window without them still works, only with the default grouping and icon.

#include <cstdint>
#include <string>

namespace clickory::platform {

// Sets the process's explicit application user model id.
void set_app_user_model_id(const std::string& id);

// Gives the top-level window with this native handle the icon file's 16x16 (small) and
// 32x32 (large) images.
void set_window_icons(std::uint64_t native_handle, const std::string& ico_path);

}  // namespace clickory::platform
