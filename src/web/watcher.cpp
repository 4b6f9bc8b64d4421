#include "web/watcher.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <set>
#include <thread>

#include "common/clock.h"
#include "common/console.h"
#include "common/utf8_path.h"
#include "imaging/filters.h"
#include "tracker/foreground_monitor.h"
#include "tracker/screenshot.h"
#include "tracker/step_caption.h"
#include "util/sidecar.h"
#include "web/page_address.h"
#include "web/screenshot.h"
#include "web/stop_signal.h"

namespace clickory::web {
namespace {

// The names browsers put after the page's title in their window titles.
const std::set<std::string> BROWSER_TITLE_NAMES = {
    "Chromium", "Google Chrome", "Mozilla Firefox", "Firefox", "Microsoft Edge", "Microsoft\u200b Edge",
    "Brave", "Opera"};

using Frame = std::shared_ptr<RgbImage>;

// Elapsed time against one of the watcher's constants; the constants are fractions of a
// second that clock ticks do not hit exactly.
bool at_least(WallTime::duration elapsed, double seconds) {
  return std::chrono::duration<double>(elapsed).count() >= seconds - 1e-6;
}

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

std::optional<std::string> _page_address(const std::string& address) {
  auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string scheme = address.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "data" || scheme == "blob" || scheme == "javascript") return std::nullopt;
  std::string kept = address;
  if (kept.compare(colon, 3, "://") == 0) {
    const auto host = colon + 3;
    const auto authority_end = std::min(kept.find_first_of("/?#", host), kept.size());
    const auto at = kept.substr(host, authority_end - host).rfind('@');
    if (at != std::string::npos) kept.erase(host, at + 1);
  }
  kept = tracker::clean_name(hide_secret_values(kept));
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::optional<std::string> _page_caption(const std::string& window_title,
                                         const std::optional<std::string>& address) {
  std::string title = tracker::clean_name(window_title);
  for (const char* dash : {" - ", " \u2014 ", " \u2013 "}) {
    auto cut = title.rfind(dash);
    if (cut == std::string::npos || cut == 0) continue;
    if (BROWSER_TITLE_NAMES.count(title.substr(cut + std::strlen(dash)))) title.erase(cut);
  }
  auto place = address ? _page_address(*address) : std::nullopt;
  if (title.empty() && !place) return std::nullopt;
  std::string caption = title.empty() ? "Page" : "Page '" + title + "'";
  if (place) caption += " at " + *place;
  return caption;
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

  // The changed frame waiting for its page to settle: the latest grab since the change,
  // when the change began, and when the page last changed enough by the same change test.
  Frame held;
  WallTime held_since{};
  WallTime last_change{};
  bool page_captions = false;
  std::optional<std::string> held_title;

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

  // Offers the held frame to the filter; false when it could not be written.
  bool offer_held(bool with_cooldown = true) {
    std::optional<std::string> path;
    try {
      path = saver.save_if_new(*held, with_cooldown);
      if (!path) return true;
    } catch (const std::exception& e) {
      // One line per failed shot; the watcher goes on and saves again once the folder serves.
      console::line(std::string("[WEB][WATCHER ERROR] Screenshot failed: ") + e.what());
      return false;
    }
    _last_saved_img = std::move(held);
    saved_number = prev_number;  // what is held is always the newest frame
    if (page_captions && held_title) {
      if (auto caption = _page_caption(*held_title, address_of_held_page())) write_caption(*path, *caption);
    }
    return true;
  }

  // The address of the page in the held frame. It is read once the shot is saved, not for
  // every frame of a loading page: searching a page's accessibility tree costs the browser
  // more than reading a title. By then the browser may have gone on to the next page, so
  // the address counts only while the window still shows the title the frame was taken with.
  std::optional<std::string> address_of_held_page() {
    auto system = platform::current();
    auto address = system->page_address_of(hwnd, PAGE_ADDRESS_TIMEOUT);
    try {
      if (!address || system->get_window_text(hwnd) != *held_title) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;  // the window went while it was asked
    }
    return address;
  }

  // The shot is saved whatever becomes of its caption.
  static void write_caption(const std::string& shot, const std::string& caption) {
    try {
      util::write_sidecar_text(path_from_utf8(shot), caption);
    } catch (const std::exception& e) {
      console::line(std::string("[WEB][WATCHER ERROR] Caption not saved: ") + e.what());
    }
  }

  // The window's title as it stands with this frame; read only for a new picture.
  void note_caption(const Frame& frame) {
    if (!page_captions || frame == held) return;
    try {
      held_title = platform::current()->get_window_text(hwnd);
    } catch (const std::exception&) {
      held_title.reset();  // the window went while it was asked
    }
  }

  // A frame that differs from the last one saved is held until the page settles.
  void hold(const Frame& frame, WallTime now) {
    if (!held) {
      held_since = last_change = now;
    } else if (frame != held && _area_changed_enough(*frame, *held)) {
      last_change = now;
    }
    note_caption(frame);
    held = frame;
    if (!at_least(now - last_change, SETTLE_SEC) && !at_least(now - held_since, MAX_HOLD_SEC)) return;
    // A frame that could not be written is tried again after another settle time, not on
    // every cycle, so that a broken folder gives a line per shot rather than five a second.
    if (!offer_held()) held_since = last_change = now;
  }

  // A page that is going away gives its last state, whatever the cooldown says.
  void save_held() {
    if (held) offer_held(/*with_cooldown=*/false);
    held.reset();
  }

  bool cycle() {
    auto& p = *platform::current();
    if (!p.is_window(hwnd)) {
      console::line("[WEB] hwnd=" + std::to_string(hwnd) + " closed. Stopping.");
      save_held();
      return false;
    }
    if (focus_only && !tracker::is_window_in_focus(hwnd)) return true;
    auto frame = grab_frame();
    if (!frame) return true;
    const WallTime now = clock()->now();
    // The first frame skips the change test; like any other it waits for its page to settle.
    const bool first = SAVE_FIRST_FRAME && !_first_done;
    _first_done = true;
    if (first || !_last_saved_img || changed_since_saved(*frame)) {
      hold(*frame, now);
    } else {
      held.reset();  // back to the page last saved before the change settled
    }
    return true;
  }

  void loop() {
    while (!_stop.requested()) {
      if (!cycle()) return;
      if (_stop.wait_for(CAPTURE_INTERVAL_SEC)) break;
    }
    save_held();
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

void WebWatcher::set_page_captions(bool on) { state_->page_captions = on; }

void WebWatcher::start() {
  std::thread([state = state_] { state->run(); }).detach();
}

void WebWatcher::stop() { state_->_stop.request(); }
void WebWatcher::run() { state_->run(); }
bool WebWatcher::run_cycle() { return state_->cycle(); }
void WebWatcher::save_held_frame() { state_->save_held(); }
WindowHandle WebWatcher::hwnd() const { return state_->hwnd; }
const std::filesystem::path& WebWatcher::out_dir() const { return state_->out_dir; }
bool WebWatcher::stop_requested() const { return state_->_stop.requested(); }
bool WebWatcher::finished() const { return state_->finished; }

}  // namespace clickory::web
