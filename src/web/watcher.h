#pragma once
// The watcher of one browser window: while the window has the focus it grabs it every
// 0.2 s, blurs the frame lightly and hands it to its near-duplicate filter when it is the
// first frame or differs enough from the last frame saved.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/rgb_image.h"
#include "platform/platform.h"

namespace clickory::web {

using platform::WindowHandle;

constexpr double CAPTURE_INTERVAL_SEC = 0.2;
constexpr double DIFF_MIN_FRACTION = 0.004;
constexpr double BLUR_RADIUS = 0.4;
constexpr bool SAVE_FIRST_FRAME = true;

// Whether the bounding box of every changed pixel, over the area both frames cover from
// their top-left corners, covers at least DIFF_MIN_FRACTION of cur's full area.
bool _area_changed_enough(const RgbImage& cur, const RgbImage& prev);

// One blurred frame of the window, grabbed as desktop shots grab a focused window.
std::optional<RgbImage> _grab(WindowHandle hwnd);

class WebWatcher {
 public:
  // Creates out_dir with its parents and the filter; the thread does not run yet.
  WebWatcher(WindowHandle hwnd, const std::filesystem::path& root_output_dir,
             bool focus_only = true, double min_save_interval = 0.3);

  // Runs the watcher on a detached thread of its own, which keeps what it uses alive.
  void start();
  // Asks the watcher to leave its loop at the start of its next cycle; returns at once.
  void stop();

  // The thread's body, on the calling thread.
  void run();
  // One cycle without the pause: false when the window is gone. Failures are raised.
  bool run_cycle();

  WindowHandle hwnd() const;
  const std::filesystem::path& out_dir() const;
  bool stop_requested() const;
  // Whether the body has ended (window gone, stop or failure).
  bool finished() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace clickory::web
