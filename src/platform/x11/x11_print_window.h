#pragma once
// A window's own picture through the Composite extension, even where it is covered.

#include <optional>

#include "common/rgb_image.h"
#include "platform/x11/x11_windows.h"

namespace clickory::platform::x11 {

// The pixels of the window's frame (or of the window without a frame), or nothing when the
// window is not shown or the server has no Composite extension.
std::optional<RgbImage> composite_picture(Desktop& d, Window client);

}  // namespace clickory::platform::x11
