#pragma once
// Web mode: waits for a WebDriver process, then gives every browser window that appears
// after that moment a watcher of its own and stops the watchers of windows that go.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "web/stop_signal.h"
#include "web/watcher.h"

namespace clickory::web {

using platform::ProcessId;

constexpr double SCAN_INTERVAL = 0.8;
// Cooldown between two saves of one web watcher.
constexpr double WEB_MIN_SAVE_INTERVAL = 0.25;

// Lower-case executable names of this system's drivers and browsers.
extern const std::set<std::string>& WEBDRIVER_EXE_NAMES;
extern const std::set<std::string>& BROWSER_EXE_NAMES;

class _AutoWebDriverManager {
 public:
  // With `page_captions` every shot gets a sidecar naming its page.
  explicit _AutoWebDriverManager(bool page_captions = false);
  _AutoWebDriverManager(const _AutoWebDriverManager&) = delete;
  _AutoWebDriverManager& operator=(const _AutoWebDriverManager&) = delete;

  // Scans every SCAN_INTERVAL until stop() is called. A failure stops every watcher of
  // this manager and is raised.
  void run();
  // One scan: note windows while waiting, or start and stop watchers while tracking.
  void scan_once();
  // Stops every watcher, empties the table and makes run() return; callable from any thread.
  void stop();
  bool stop_requested() const { return stop_.requested(); }
  // web_shots_saved() when this manager was made.
  std::uint64_t shots_before() const { return shots_before_; }

  static std::set<ProcessId> _enum_processes();
  // The lower-cased executable name, or empty text when it cannot be read.
  static std::string _pid_to_exename(ProcessId pid);
  // The ids of the running WebDriver processes.
  static std::set<ProcessId> _webdriver_pids();
  static bool _webdriver_running();
  // Whether the window's process is one of `ancestors` or was started, directly or through
  // others, by one of them.
  static bool _descends_from(WindowHandle hwnd, const std::set<ProcessId>& ancestors);
  static bool _is_browser_window(WindowHandle hwnd);
  static std::set<WindowHandle> _scan_browser_windows();
  void _start_for(WindowHandle hwnd);
  void _stop_missing(const std::set<WindowHandle>& current);

  bool driver_seen() const { return _driver_seen; }
  const std::set<WindowHandle>& seen_before_driver() const { return _seen_before_driver; }
  // The windows that have a watcher, and their watchers.
  std::map<WindowHandle, WebWatcher> watchers() const;

 private:
  void stop_all_watchers();
  // Notes the windows of a scan while waiting, except those a running driver opened.
  void _note_windows(const std::set<WindowHandle>& windows, const std::set<ProcessId>& drivers);
  // Forgets noted windows that are gone. The window system hands a gone window's id to a
  // new one, which must not inherit the note; a new owner process tells such a window too.
  void _forget_gone_windows();

  mutable std::mutex mutex_;  // guards _threads: stop() may come from another thread
  std::map<WindowHandle, WebWatcher> _threads;
  std::atomic<bool> _driver_seen{false};  // read by the main windows' status line
  std::set<WindowHandle> _seen_before_driver;
  std::map<WindowHandle, std::optional<ProcessId>> _noted_owner;
  StopSignal stop_;
  bool page_captions_;
  std::uint64_t shots_before_;
};

// Runs a new manager on the calling thread until it is stopped or fails; never raises.
// While another web mode runs, prints "[AUTO] Web mode is already running." and returns.
// Shots get captions unless ui_config.json turns them off.
void start_web_mode();
// Stops every web mode running in this process.
void stop_all_web_modes();

// The web mode that runs now, as the main windows show it.
struct WebModeStatus {
  bool running = false;
  bool driver_seen = false;
  int windows = 0;          // browser windows followed now
  std::uint64_t shots = 0;  // shots saved since it started
};
WebModeStatus web_mode_status();

}  // namespace clickory::web
