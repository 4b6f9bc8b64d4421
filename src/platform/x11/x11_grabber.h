#pragma once
// Screen grabs through MIT-SHM (XGetImage where shared memory is unavailable), with a
// small pool of connections and shared segments so a grab pays no set-up cost.

#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <vector>

#include "common/rgb_image.h"
#include "platform/platform.h"

namespace clickory::platform::x11 {

// Converts an XImage of a TrueColor visual to RGB.
RgbImage ximage_to_rgb(XImage* image);

class GrabContext;

// Idle grab contexts for reuse; thread-safe.
class GrabPool : public std::enable_shared_from_this<GrabPool> {
 public:
  GrabPool();
  ~GrabPool();
  // A grabber on a pooled or new connection; raises PlatformError without a display.
  std::unique_ptr<ScreenGrabber> open();
  void give_back(std::unique_ptr<GrabContext> context);

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<GrabContext>> idle_;
};

}  // namespace clickory::platform::x11
