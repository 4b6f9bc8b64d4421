#pragma once
// The watcher of one browser window: while the window has the focus it grabs it every
// 0.2 s and blurs the frame lightly. A first frame, or one that differs enough from the last
// frame saved, is held until the page has settled and then handed to the near-duplicate
// filter, so that a page is saved once it has loaded rather than frame by frame as it loads.

#include <chrono>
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
// A held frame is saved once the grabs after it show no further change for this long...
constexpr double SETTLE_SEC = 0.6;
// ...or, for a page that never settles (an animation, a carousel), this long after the change
// that started the hold, so that a changing page still gives a shot this often.
constexpr double MAX_HOLD_SEC = 2.0;

// Whether the bounding box of every changed pixel, over the area both frames cover from
// their top-left corners, covers at least DIFF_MIN_FRACTION of cur's full area.
bool _area_changed_enough(const RgbImage& cur, const RgbImage& prev);

// One blurred frame of the window, grabbed as desktop shots grab a focused window.
std::optional<RgbImage> _grab(WindowHandle hwnd);

// How long a shot's page address may take to read from the browser.
constexpr std::chrono::milliseconds PAGE_ADDRESS_TIMEOUT{300};

// The address as a caption may show it: nothing for an address that is the page's content
// rather than its place (data:, blob:, javascript:), never the user name and password
// an address may carry before its host, nor the values of its secret parameters.
std::optional<std::string> _page_address(const std::string& address);

// The caption of a web shot: "Page 'title'" from the browser window's title, without the
// browser's own name that the title ends in, followed by " at <address>" where the address
// is known; nothing for a window with neither.
std::optional<std::string> _page_caption(const std::string& window_title,
                                         const std::optional<std::string>& address = std::nullopt);

class WebWatcher {
 public:
  // Creates out_dir with its parents and the filter; the thread does not run yet.
  WebWatcher(WindowHandle hwnd, const std::filesystem::path& root_output_dir,
             bool focus_only = true, double min_save_interval = 0.3);

  // Whether each shot gets a sidecar naming its page (off unless set before start()).
  void set_page_captions(bool on);
  // Runs the watcher on a detached thread of its own, which keeps what it uses alive.
  void start();
  // Asks the watcher to leave its loop at the start of its next cycle; returns at once.
  void stop();

  // The thread's body, on the calling thread.
  void run();
  // One cycle without the pause: false when the window is gone (a frame still held is saved
  // first). Failures are raised.
  bool run_cycle();
  // Saves the frame held for the page to settle, if any: what the body does when it stops.
  void save_held_frame();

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
