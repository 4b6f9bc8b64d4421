#include "web/watcher.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

#include "common/console.h"
#include "imaging/filters.h"
#include "tracker/foreground_monitor.h"
#include "tracker/screenshot.h"
#include "web/screenshot.h"
#include "web/stop_signal.h"

namespace clickory::web {
namespace {

using Frame = std::shared_ptr<RgbImage>;

bool same_pixels(const RgbImage& a, const RgbImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The least box area whose share of `total` reaches DIFF_MIN_FRACTION, in whole pixels.
std::int64_t threshold_area(std::int64_t total) {
  auto area = static_cast<std::int64_t>(std::ceil(DIFF_MIN_FRACTION * double(total)));
  while (area > 0 && double(area - 1) / double(total) >= DIFF_MIN_FRACTION) --area;
  while (double(area) / double(total) < DIFF_MIN_FRACTION) ++area;
  return area;
}

}  // namespace

bool _area_changed_enough(const RgbImage& cur, const RgbImage& prev) {
  const std::int64_t total = std::int64_t(cur.width) * cur.height;
  if (cur.width <= 0 || cur.height <= 0) return false;
  const std::int64_t needed = threshold_area(total);
  auto box = imaging::difference_bbox(cur, prev, needed);
  return box && double(box->area()) / double(total) >= DIFF_MIN_FRACTION;
}

std::optional<RgbImage> _grab(WindowHandle hwnd) {
  auto grab = tracker::_grab_focused_window(hwnd);
  if (!grab) return std::nullopt;
  return imaging::gaussian_blur(grab->picture, BLUR_RADIUS);
}

struct WebWatcher::State {
  WindowHandle hwnd;
  bool focus_only;
  std::filesystem::path out_dir;
  WebShotSaver saver;
  Frame _last_saved_img;
  bool _first_done = false;
  StopSignal _stop;
  std::atomic<bool> finished{false};

  // A page at rest grabs the same pixels cycle after cycle: the blur and the change test
  // of the previous cycle then still hold, so an idle window costs little more than a grab.
  // Frames are numbered so that the remembered test names them without holding them, and
  // a frame nobody holds any more lends its storage to the next: fresh pages of memory
  // cost more than the blur itself.
  RgbImage prev_raw;
  Frame prev_frame;
  std::uint64_t prev_number = 0;
  std::uint64_t saved_number = 0;
  std::uint64_t tested_frame = 0, tested_against = 0;
  bool tested_result = false;
  Frame spare;

  State(WindowHandle h, const std::filesystem::path& dir, bool focus, double interval)
      : hwnd(h), focus_only(focus), out_dir(dir), saver(dir, interval, 10, 8) {}

  std::optional<Frame> grab_frame() {
    auto grab = tracker::_grab_focused_window(hwnd);
    if (!grab) return std::nullopt;
    if (prev_frame && same_pixels(grab->picture, prev_raw)) return prev_frame;
    Frame next = spare && spare.use_count() == 1 ? std::move(spare) : std::make_shared<RgbImage>();
    spare.reset();
    imaging::gaussian_blur_into(grab->picture, BLUR_RADIUS, *next);
    spare = std::move(prev_frame);
    prev_frame = std::move(next);
    ++prev_number;
    std::swap(prev_raw, grab->picture);
    return prev_frame;
  }

  bool changed_since_saved(const Frame& frame) {
    if (frame != prev_frame || prev_number != tested_frame || saved_number != tested_against) {
      tested_result = _area_changed_enough(*frame, *_last_saved_img);
      tested_frame = frame == prev_frame ? prev_number : 0;
      tested_against = saved_number;
    }
    return tested_result;
  }

  void offer(const Frame& frame) {
    try {
      if (!saver.save_if_new(*frame)) return;
    } catch (const std::exception& e) {
      // One line per failed shot; the watcher goes on and saves again once the folder serves.
      console::line(std::string("[WEB][WATCHER ERROR] Screenshot failed: ") + e.what());
      return;
    }
    _last_saved_img = frame;
    saved_number = prev_number;
  }

  bool cycle() {
    auto& p = *platform::current();
    if (!p.is_window(hwnd)) {
      console::line("[WEB] hwnd=" + std::to_string(hwnd) + " closed. Stopping.");
      return false;
    }
    if (focus_only && !tracker::is_window_in_focus(hwnd)) return true;
    auto frame = grab_frame();
    if (!frame) return true;
    if (SAVE_FIRST_FRAME && !_first_done) {
      offer(*frame);
      _first_done = true;
      return true;
    }
    if (!_last_saved_img || changed_since_saved(*frame)) offer(*frame);
    return true;
  }

  void loop() {
    while (!_stop.requested()) {
      if (!cycle()) break;
      if (_stop.wait_for(CAPTURE_INTERVAL_SEC)) break;
    }
  }

  void run() {
    try {
      std::string title = platform::current()->get_window_text(hwnd);
      console::line("[WEB] Saving to: " + out_dir.string() + " for '" + title +
                    "' (hwnd=" + std::to_string(hwnd) + ")");
      loop();
    } catch (const std::exception& e) {
      console::line(std::string("[WEB][WATCHER ERROR] ") + e.what());
    } catch (...) {
      console::line("[WEB][WATCHER ERROR] unknown failure");
    }
    console::line("[WEB] Session ended for hwnd=" + std::to_string(hwnd));
    finished = true;
  }
};

WebWatcher::WebWatcher(WindowHandle hwnd, const std::filesystem::path& root_output_dir,
                       bool focus_only, double min_save_interval)
    : state_(std::make_shared<State>(hwnd, root_output_dir, focus_only, min_save_interval)) {}

void WebWatcher::start() {
  std::thread([state = state_] { state->run(); }).detach();
}

void WebWatcher::stop() { state_->_stop.request(); }
void WebWatcher::run() { state_->run(); }
bool WebWatcher::run_cycle() { return state_->cycle(); }
WindowHandle WebWatcher::hwnd() const { return state_->hwnd; }
const std::filesystem::path& WebWatcher::out_dir() const { return state_->out_dir; }
bool WebWatcher::stop_requested() const { return state_->_stop.requested(); }
bool WebWatcher::finished() const { return state_->finished; }

}  // namespace clickory::web
