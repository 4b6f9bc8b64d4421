#include "tracker/screenshot.h"
#include "common/utf8_path.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "common/clock.h"
#include "common/console.h"
#include "common/time_format.h"
#include "imaging/draw.h"
#include "imaging/png_file.h"
#include "platform/user_folders.h"

namespace clickory::tracker {

namespace fs = std::filesystem;

struct CaptureSettings::Impl {
  mutable std::mutex mutex;
  fs::path capture_dir;
  std::string mode = "focused";
  bool marker = false;
};

fs::path default_capture_directory() {
  auto folder = platform::documents_clickory_folder("captures");
  return folder ? *folder : fs::current_path() / "captures";
}

CaptureSettings::CaptureSettings() : impl_(new Impl()) {
  fs::path dir = default_capture_directory();
  fs::create_directories(dir);
  impl_->capture_dir = dir;
}

CaptureSettings& CaptureSettings::instance() {
  // Never destroyed: shot threads may read the settings while the process exits.
  static CaptureSettings* settings = new CaptureSettings();
  return *settings;
}

fs::path CaptureSettings::capture_dir() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->capture_dir;
}

std::string CaptureSettings::screenshot_mode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mode;
}

bool CaptureSettings::click_marker_enabled() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->marker;
}

void CaptureSettings::set_capture_dir(const fs::path& dir) {
  std::lock_guard lock(impl_->mutex);
  impl_->capture_dir = dir;
}

void CaptureSettings::set_screenshot_mode(const std::string& mode) {
  if (mode != "focused" && mode != "always" && mode != "none")
    throw std::invalid_argument("Invalid screenshot mode. Must be 'always', 'focused', or 'none'.");
  std::lock_guard lock(impl_->mutex);
  impl_->mode = mode;
}

void CaptureSettings::set_click_marker_enabled(bool enabled) {
  std::lock_guard lock(impl_->mutex);
  impl_->marker = enabled;
}

void initialize_capture_settings() { CaptureSettings::instance(); }

void set_screenshot_mode(const std::string& mode) { CaptureSettings::instance().set_screenshot_mode(mode); }
std::string get_screenshot_mode() { return CaptureSettings::instance().screenshot_mode(); }
void set_click_marker_enabled(bool enabled) { CaptureSettings::instance().set_click_marker_enabled(enabled); }
bool is_click_marker_enabled() { return CaptureSettings::instance().click_marker_enabled(); }
std::string get_capture_directory() { return utf8_of(CaptureSettings::instance().capture_dir()); }

void set_capture_directory(const std::string& path) {
  if (path.empty()) return;
  fs::path folder = path_from_utf8(path);
  fs::create_directories(folder);  // raises with the file system's reason; the setting stays
  CaptureSettings::instance().set_capture_dir(folder);
  console::line("[SCREENSHOT] Capture directory set to: " + path);
}

std::string format_rect(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

std::optional<Rect> _get_window_rect(WindowHandle hwnd) {
  auto rect = platform::current()->get_window_rect(hwnd);
  if (!rect || rect->width() <= 0 || rect->height() <= 0) return std::nullopt;
  return rect;
}

Rect _virtual_bounds() {
  auto vs = platform::current()->get_virtual_screen();
  return Rect{vs.x, vs.y, vs.x + vs.width, vs.y + vs.height};
}

std::optional<Rect> _clamp_to_virtual(int l, int t, int r, int b) {
  Rect v = _virtual_bounds();
  Rect c{std::max(l, v.left), std::max(t, v.top), std::min(r, v.right), std::min(b, v.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return std::nullopt;
  return c;
}

namespace {

// The pixels of the last written shot, handed to the next grab to fill (see
// ScreenGrabber::grab_into).
std::mutex spare_mutex;
RgbImage spare_picture;

RgbImage take_spare_picture() {
  std::lock_guard lock(spare_mutex);
  return std::exchange(spare_picture, RgbImage{});
}

void keep_spare_picture(RgbImage picture) {
  std::lock_guard lock(spare_mutex);
  spare_picture = std::move(picture);
}

}  // namespace

std::optional<Grab> _grab_rect(int l, int t, int r, int b) {
  auto clamped = _clamp_to_virtual(l, t, r, b);
  if (!clamped) return std::nullopt;
  auto grabber = platform::current()->open_screen_grabber();
  Grab g;
  g.picture = take_spare_picture();
  grabber->grab_into(g.picture, clamped->left, clamped->top, clamped->width(), clamped->height());
  g.origin_x = clamped->left;
  g.origin_y = clamped->top;
  return g;
}

std::optional<Grab> _grab_window_via_printwindow(WindowHandle hwnd) {
  auto rect = _get_window_rect(hwnd);
  if (!rect) return std::nullopt;
  auto picture = platform::current()->print_window(hwnd);
  if (!picture || picture->empty()) return std::nullopt;
  return Grab{std::move(*picture), rect->left, rect->top};
}

std::optional<Grab> _grab_focused_window(WindowHandle hwnd) {
  auto rect = _get_window_rect(hwnd);
  if (!rect) return std::nullopt;
  auto grab = _grab_rect(rect->left, rect->top, rect->right, rect->bottom);
  if (grab) return grab;
  return _grab_window_via_printwindow(hwnd);
}

std::optional<Grab> _grab_entire_virtual_desktop() {
  Rect v = _virtual_bounds();
  return _grab_rect(v.left, v.top, v.right, v.bottom);
}

namespace {

struct MarkerCentre {
  int x, y;
};

std::optional<MarkerCentre> marker_centre(std::optional<int> x, std::optional<int> y, const Grab& g) {
  if (!x || !y) return std::nullopt;
  return MarkerCentre{*x - g.origin_x, *y - g.origin_y};
}

std::optional<Grab> grab_for_mode(const std::string& mode, std::optional<WindowHandle> hwnd) {
  if (mode == "focused") {
    if (!hwnd) {
      console::line("[SCREENSHOT ERROR] Focused mode requires hwnd, but got None!");
      return std::nullopt;
    }
    auto rect = _get_window_rect(*hwnd);
    if (!rect) {
      console::line("[SCREENSHOT ERROR] Could not get rect for hwnd " + std::to_string(*hwnd));
      return std::nullopt;
    }
    console::line("[SCREENSHOT] Capturing focused window rect: " + format_rect(*rect));
    auto grab = _grab_focused_window(*hwnd);
    if (!grab) console::line("[SCREENSHOT ERROR] Failed to grab focused window");
    return grab;
  }
  console::line("[SCREENSHOT] Capturing entire virtual desktop");
  auto grab = _grab_entire_virtual_desktop();
  if (!grab) console::line("[SCREENSHOT ERROR] Failed to grab virtual desktop");
  return grab;
}

void draw_marker_if_enabled(Grab& grab, std::optional<MarkerCentre> centre, int radius) {
  if (!centre || !is_click_marker_enabled()) return;
  try {
    imaging::draw_ring(grab.picture, centre->x, centre->y, radius, 3, {255, 0, 0});
  } catch (...) {
    // A marker that cannot be drawn does not stop the shot.
  }
}

}  // namespace

std::optional<std::string> take_screenshot_and_highlight(std::optional<int> x, std::optional<int> y,
                                                         std::optional<WindowHandle> hwnd,
                                                         int radius) {
  try {
    std::string mode = get_screenshot_mode();
    console::line("[SCREENSHOT] Mode: " + mode +
                  ", hwnd: " + (hwnd ? std::to_string(*hwnd) : std::string("None")));
    if (mode == "none") return std::nullopt;
    auto grab = grab_for_mode(mode, hwnd);
    if (!grab) return std::nullopt;
    draw_marker_if_enabled(*grab, marker_centre(x, y, *grab), radius);
    fs::path path = CaptureSettings::instance().capture_dir() / screenshot_file_name(clock()->now());
    imaging::write_png(grab->picture, path);
    keep_spare_picture(std::move(grab->picture));
    console::line("[SCREENSHOT] Saved: " + path.string());
    return utf8_of(path);
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Screenshot failed: ") + e.what());
  } catch (...) {
    console::line("[ERROR] Screenshot failed: unknown error");
  }
  return std::nullopt;
}

}  // namespace clickory::tracker
