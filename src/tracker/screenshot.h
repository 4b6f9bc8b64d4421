#pragma once
// Process-wide capture settings and the desktop screenshot of one click.

#include <filesystem>
#include <optional>
#include <string>

#include "common/rgb_image.h"
#include "platform/platform.h"

namespace clickory::tracker {

using platform::Rect;
using platform::WindowHandle;

// The three capture values of the process. Every accessor is safe from any thread.
// The first use works out and creates the default directory (home/Documents/Clickory/captures,
// or ./captures without a home folder); a failure to create it is raised.
class CaptureSettings {
 public:
  static CaptureSettings& instance();

  std::filesystem::path capture_dir() const;
  std::string screenshot_mode() const;
  bool click_marker_enabled() const;

  void set_capture_dir(const std::filesystem::path& dir);
  void set_screenshot_mode(const std::string& mode);
  void set_click_marker_enabled(bool enabled);

 private:
  CaptureSettings();
  struct Impl;
  Impl* impl_;
};

// The default capture directory for the current user.
std::filesystem::path default_capture_directory();

// Creates the default directory and the settings; call once at start-up (raises on failure).
void initialize_capture_settings();

// Accessors of the process-wide settings.
void set_screenshot_mode(const std::string& mode);  // std::invalid_argument for other texts
std::string get_screenshot_mode();
void set_capture_directory(const std::string& path);  // empty text is ignored
std::string get_capture_directory();
void set_click_marker_enabled(bool enabled);
bool is_click_marker_enabled();

// A grabbed picture and the virtual-screen position of its top-left pixel.
struct Grab {
  RgbImage picture;
  int origin_x = 0;
  int origin_y = 0;
};

// Grab steps shared with the browser watcher.
std::optional<Rect> _get_window_rect(WindowHandle hwnd);
Rect _virtual_bounds();
std::optional<Rect> _clamp_to_virtual(int l, int t, int r, int b);
std::optional<Grab> _grab_rect(int l, int t, int r, int b);
std::optional<Grab> _grab_window_via_printwindow(WindowHandle hwnd);
std::optional<Grab> _grab_focused_window(WindowHandle hwnd);
std::optional<Grab> _grab_entire_virtual_desktop();

// "(left, top, right, bottom)"
std::string format_rect(const Rect& r);

constexpr int DEFAULT_MARKER_RADIUS = 20;

// Takes one shot by the current mode, draws the click marker when enabled and writes the PNG.
// Returns the written path, or nothing; never raises.
std::optional<std::string> take_screenshot_and_highlight(std::optional<int> x, std::optional<int> y,
                                                         std::optional<WindowHandle> hwnd,
                                                         int radius = DEFAULT_MARKER_RADIUS);

}  // namespace clickory::tracker
