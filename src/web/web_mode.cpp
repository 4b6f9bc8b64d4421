#include "web/web_mode.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "common/console.h"
#include "common/utf8_path.h"
#include "launcher/ui_config.h"
#include "tracker/screenshot.h"
#include "web/browser_names.h"
#include "web/screenshot.h"

namespace clickory::web {

const std::set<std::string>& WEBDRIVER_EXE_NAMES = native_executable_names().webdrivers;
const std::set<std::string>& BROWSER_EXE_NAMES = native_executable_names().browsers;

namespace {

// Managers running in this process, so that they can be stopped from a front end.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<_AutoWebDriverManager>> managers;
};

Registry& registry() {
  static Registry* r = new Registry();  // detached threads may use it while the process exits
  return *r;
}

// Enters the manager unless another one runs and has not been asked to stop.
bool register_unless_running(const std::shared_ptr<_AutoWebDriverManager>& m) {
  std::lock_guard lock(registry().mutex);
  for (auto& w : registry().managers)
    if (auto other = w.lock(); other && !other->stop_requested()) return false;
  registry().managers.push_back(m);
  return true;
}

// Takes a registered manager out of the registry when it ends.
class Registration {
 public:
  explicit Registration(const std::shared_ptr<_AutoWebDriverManager>& m) : manager_(m) {}
  ~Registration() {
    std::lock_guard lock(registry().mutex);
    auto& all = registry().managers;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](auto& w) { return w.expired() || w.lock() == manager_; }),
              all.end());
  }

 private:
  std::shared_ptr<_AutoWebDriverManager> manager_;
};

}  // namespace

std::set<ProcessId> _AutoWebDriverManager::_enum_processes() {
  try {
    auto ids = platform::current()->enum_processes();
    return {ids.begin(), ids.end()};
  } catch (const platform::PlatformError&) {
    return {};
  }
}

std::string _AutoWebDriverManager::_pid_to_exename(ProcessId pid) {
  std::string path;
  try {
    path = platform::current()->get_process_image_path(pid);
  } catch (const platform::PlatformError&) {
    return {};
  }
  if (path.empty()) return {};
  return executable_name_from_path(path, native_executable_names().separator);
}

std::set<ProcessId> _AutoWebDriverManager::_webdriver_pids() {
  std::set<ProcessId> drivers;
  for (ProcessId pid : _enum_processes())
    if (WEBDRIVER_EXE_NAMES.count(_pid_to_exename(pid))) drivers.insert(pid);
  return drivers;
}

bool _AutoWebDriverManager::_webdriver_running() { return !_webdriver_pids().empty(); }

bool _AutoWebDriverManager::_descends_from(WindowHandle hwnd,
                                           const std::set<ProcessId>& ancestors) {
  if (ancestors.empty()) return false;
  auto& p = *platform::current();
  try {
    std::optional<ProcessId> pid = p.get_window_process_id(hwnd);
    std::set<ProcessId> visited;
    // Ids can be reused on Windows, so a stale parent id may lead round in a circle.
    while (pid && visited.insert(*pid).second) {
      if (ancestors.count(*pid)) return true;
      pid = p.get_parent_process_id(*pid);
    }
  } catch (const platform::PlatformError&) {
    // Without the parent chain the window counts as opened by hand.
  }
  return false;
}

bool _AutoWebDriverManager::_is_browser_window(WindowHandle hwnd) {
  auto& p = *platform::current();
  try {
    if (!p.is_window(hwnd) || !p.is_window_visible(hwnd) || p.is_tool_window(hwnd)) return false;
    auto pid = p.get_window_process_id(hwnd);
    return pid && BROWSER_EXE_NAMES.count(_pid_to_exename(*pid)) > 0;
  } catch (const platform::PlatformError&) {
    return false;  // the window went while it was being looked at
  }
}

std::set<WindowHandle> _AutoWebDriverManager::_scan_browser_windows() {
  std::set<WindowHandle> found;
  for (WindowHandle hwnd : platform::current()->enum_windows())
    if (_is_browser_window(hwnd)) found.insert(hwnd);
  return found;
}

void _AutoWebDriverManager::_start_for(WindowHandle hwnd) {
  std::string dir;
  {
    std::lock_guard lock(mutex_);
    if (_threads.count(hwnd) || stop_.requested()) return;
    dir = tracker::get_capture_directory();
    WebWatcher watcher(hwnd, path_from_utf8(dir), true, WEB_MIN_SAVE_INTERVAL);
    watcher.set_page_captions(page_captions_);
    _threads.emplace(hwnd, watcher);
    watcher.start();
  }
  std::string title = platform::current()->get_window_text(hwnd);
  console::line("[AUTO] Start watcher for hwnd=" + std::to_string(hwnd) + " title='" + title +
                "' \xE2\x86\x92 " + dir);
}

void _AutoWebDriverManager::_stop_missing(const std::set<WindowHandle>& current) {
  std::vector<WindowHandle> keys;
  {
    std::lock_guard lock(mutex_);
    for (auto& [hwnd, watcher] : _threads) keys.push_back(hwnd);
  }
  for (WindowHandle hwnd : keys) {
    bool gone = !current.count(hwnd);
    if (!gone) {
      try {
        gone = !platform::current()->is_window(hwnd);
      } catch (const platform::PlatformError&) {
        gone = true;
      }
    }
    if (!gone) continue;
    {
      std::lock_guard lock(mutex_);
      auto it = _threads.find(hwnd);
      if (it == _threads.end()) continue;
      it->second.stop();
      _threads.erase(it);
    }
    console::line("[AUTO] Stop watcher for hwnd=" + std::to_string(hwnd));
  }
}

void _AutoWebDriverManager::_note_windows(const std::set<WindowHandle>& windows,
                                          const std::set<ProcessId>& drivers) {
  for (WindowHandle hwnd : windows) {
    // A driver may open its first window within the scan that first sees the driver.
    if (_seen_before_driver.count(hwnd) || _descends_from(hwnd, drivers)) continue;
    _seen_before_driver.insert(hwnd);
    std::optional<ProcessId> owner;
    try {
      owner = platform::current()->get_window_process_id(hwnd);
    } catch (const platform::PlatformError&) {
    }
    _noted_owner[hwnd] = owner;
  }
}

void _AutoWebDriverManager::_forget_gone_windows() {
  auto& p = *platform::current();
  for (auto it = _seen_before_driver.begin(); it != _seen_before_driver.end();) {
    bool gone = true;
    try {
      gone = !p.is_window(*it) || p.get_window_process_id(*it) != _noted_owner[*it];
    } catch (const platform::PlatformError&) {
    }
    if (gone) {
      _noted_owner.erase(*it);
      it = _seen_before_driver.erase(it);
    } else {
      ++it;
    }
  }
}

_AutoWebDriverManager::_AutoWebDriverManager(bool page_captions)
    : page_captions_(page_captions), shots_before_(web_shots_saved()) {}

void _AutoWebDriverManager::scan_once() {
  if (stop_.requested()) return;
  _forget_gone_windows();
  if (!_driver_seen) {
    auto windows = _scan_browser_windows();
    auto drivers = _webdriver_pids();
    _note_windows(windows, drivers);
    if (!drivers.empty()) {
      _driver_seen = true;
      console::line("[AUTO] WebDriver detected. Tracking NEW browser windows only.");
    }
    return;
  }
  auto current = _scan_browser_windows();
  for (WindowHandle hwnd : current)
    if (!_seen_before_driver.count(hwnd)) _start_for(hwnd);
  _stop_missing(current);
}

void _AutoWebDriverManager::stop_all_watchers() {
  std::lock_guard lock(mutex_);
  for (auto& [hwnd, watcher] : _threads) watcher.stop();
  _threads.clear();
}

void _AutoWebDriverManager::stop() {
  stop_.request();
  stop_all_watchers();
}

std::map<WindowHandle, WebWatcher> _AutoWebDriverManager::watchers() const {
  std::lock_guard lock(mutex_);
  return _threads;
}

void _AutoWebDriverManager::run() {
  console::line("[AUTO] Waiting for WebDriver session\xE2\x80\xA6");
  try {
    while (!stop_.requested()) {
      scan_once();
      if (stop_.wait_for(SCAN_INTERVAL)) break;
    }
  } catch (...) {
    stop_all_watchers();
    throw;
  }
  stop_all_watchers();
}

void start_web_mode() {
  try {
    auto manager = std::make_shared<_AutoWebDriverManager>(launcher::load_step_captions());
    if (!register_unless_running(manager)) {
      console::line("[AUTO] Web mode is already running.");
      return;
    }
    Registration registration(manager);
    manager->run();
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Web mode failed: ") + e.what());
  } catch (...) {
    console::line("[ERROR] Web mode failed: unknown failure");
  }
}

void stop_all_web_modes() {
  std::vector<std::shared_ptr<_AutoWebDriverManager>> running;
  {
    std::lock_guard lock(registry().mutex);
    for (auto& w : registry().managers)
      if (auto m = w.lock()) running.push_back(m);
  }
  for (auto& m : running) m->stop();
}

WebModeStatus web_mode_status() {
  std::vector<std::shared_ptr<_AutoWebDriverManager>> running;
  {
    std::lock_guard lock(registry().mutex);
    for (auto& w : registry().managers)
      if (auto m = w.lock(); m && !m->stop_requested()) running.push_back(m);
  }
  WebModeStatus status;
  const std::uint64_t saved = web_shots_saved();
  std::uint64_t first = saved;
  for (auto& m : running) {
    status.running = true;
    status.driver_seen = status.driver_seen || m->driver_seen();
    status.windows += static_cast<int>(m->watchers().size());
    first = std::min(first, m->shots_before());
  }
  // The shots are counted for the process: since the earliest of the running modes started.
  status.shots = saved - first;
  return status;
}

}  // namespace clickory::web
