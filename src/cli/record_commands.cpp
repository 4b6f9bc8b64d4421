#include "cli/record_commands.h"
#include "common/utf8_path.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "cli/inputs.h"
#include "common/clock.h"
#include "common/console.h"
#include "platform/platform.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "tracker/window_selector.h"
#include "util/image_list.h"
#include "web/web_mode.h"

namespace clickory::cli {
namespace {

namespace fs = std::filesystem;

constexpr double kPollInterval = 0.2;
// How long a save that is under way may take to finish after the stop.
constexpr double kSaveGrace = 5.0;

void require_display() {
  try {
    platform::current()->get_virtual_screen();
  } catch (const platform::PlatformError& e) {
    throw CommandFailure(std::string("recording needs a display: ") + e.what());
  }
}

// The capture settings of the recording; gives the capture folder.
fs::path prepare_capture(const std::optional<std::string>& dir) {
  try {
    tracker::initialize_capture_settings();
    if (dir) tracker::set_capture_directory(utf8_of(fs::absolute(path_from_utf8(*dir))));
  } catch (const std::exception& e) {
    throw CommandFailure(std::string("cannot use the capture folder: ") + e.what());
  }
  return path_from_utf8(tracker::get_capture_directory());
}

std::set<fs::path> shots_in(const fs::path& dir) {
  std::error_code ec;
  std::set<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && util::has_image_extension(entry.path()))
      shots.insert(entry.path());
  return shots;
}

// Counts the shots that appeared in the capture folder since the recording began.
class ShotCounter {
 public:
  explicit ShotCounter(fs::path dir) : dir_(std::move(dir)), before_(shots_in(dir_)) {}
  std::size_t count() const {
    std::size_t n = 0;
    for (const fs::path& shot : shots_in(dir_)) n += before_.count(shot) ? 0 : 1;
    return n;
  }

 private:
  fs::path dir_;
  std::set<fs::path> before_;
};

// "1 shot", "3 shots".
std::string counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Pauses in steps until `done` holds or `seconds` have passed.
template <typename Done>
void wait_until(Done done, double seconds) {
  WallTime deadline = clock()->now() + std::chrono::duration_cast<WallTime::duration>(
                                           std::chrono::duration<double>(seconds));
  while (!done() && clock()->now() < deadline) clock()->sleep_for(0.05);
}

// Watches the WebDriver processes for --until-driver-exits.
class DriverRun {
 public:
  // True once a driver was seen and none is running any longer.
  bool ended() {
    bool running = web::_AutoWebDriverManager::_webdriver_running();
    seen_ = seen_ || running;
    return seen_ && !running;
  }

 private:
  bool seen_ = false;
};

// Runs `body` on a thread of its own and notes when it has ended.
class Background {
 public:
  explicit Background(std::function<void()> body)
      : thread_([this, body = std::move(body)] {
          try {
            body();
          } catch (...) {
            failure_ = std::current_exception();
          }
          ended_ = true;
        }) {}
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool ended() const { return ended_; }
  // Waits for the end and raises what the body raised.
  void join() {
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::atomic<bool> ended_{false};
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace

int run_record_web(const RecordWebOptions& o, StopRequests& stops) {
  require_display();
  fs::path dir = prepare_capture(o.dir);
  ShotCounter shots(dir);
  auto manager = std::make_shared<web::_AutoWebDriverManager>(o.captions);
  Background runner([manager] { manager->run(); });
  std::map<platform::WindowHandle, web::WebWatcher> tracked;
  DriverRun driver;
  int ticks = 0;
  while (!stops.wait_for(kPollInterval)) {
    for (auto& [hwnd, watcher] : manager->watchers()) tracked.insert_or_assign(hwnd, watcher);
    if (runner.ended()) break;
    // Processes are listed at the manager's own pace, not at every poll.
    if (o.until_driver_exits && ++ticks % 4 == 0 && driver.ended()) {
      console::line("[WEB] Every WebDriver process has ended.");
      break;
    }
  }
  for (auto& [hwnd, watcher] : manager->watchers()) tracked.insert_or_assign(hwnd, watcher);
  manager->stop();
  std::exception_ptr failure;
  try {
    runner.join();
  } catch (...) {
    failure = std::current_exception();
  }
  wait_until(
      [&] {
        return std::all_of(tracked.begin(), tracked.end(),
                           [](auto& t) { return t.second.finished(); });
      },
      kSaveGrace);
  console::line("[WEB] Recording ended: tracked " +
                counted(tracked.size(), "browser window", "browser windows") + ", saved " +
                counted(shots.count(), "shot", "shots") + ".");
  if (failure) std::rethrow_exception(failure);
  return EXIT_OK;
}

int run_record_desktop(const RecordDesktopOptions& o, StopRequests& stops) {
  require_display();
  fs::path dir = prepare_capture(o.dir);
  tracker::set_screenshot_mode(o.mode);
  tracker::set_click_marker_enabled(o.marker);
  std::optional<platform::WindowHandle> target;
  for (const auto& [hwnd, title] : tracker::list_open_windows())
    if (title == o.window) {
      target = hwnd;
      break;
    }
  if (!target) throw CommandFailure("no visible window titled '" + o.window + "'");
  tracker::bring_window_to_front(*target);
  console::line("[INFO] Monitoring window: '" + o.window + "' (" + std::to_string(*target) + ")");

  ShotCounter shots(dir);
  std::atomic<std::size_t> presses{0};
  auto hook = std::make_shared<tracker::ActionHook>(
      *target,
      [&presses](int x, int y, const std::string& button) {
        ++presses;
        console::line("[HOOK] Mouse click at (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") with " + button);
      },
      [](const std::string& key) { console::line("[HOOK] Key press: " + key); });
  if (o.captions) hook->step_captions = std::make_shared<tracker::StepCaptions>();
  Background runner([hook] { hook->start(); });
  while (!stops.wait_for(kPollInterval) && !runner.ended()) {
  }
  bool listening_failed = runner.ended() && !stops.received();
  hook->stop();
  runner.join();
  if (listening_failed) throw CommandFailure("the input listeners could not be started");
  // Each accepted press has its shot on the way, taken a second after the press.
  wait_until([&] { return shots.count() >= presses.load(); }, hook->screenshot_delay + kSaveGrace);
  // A caption follows its shot at once unless the element was still being read.
  if (hook->step_captions) hook->step_captions->wait_idle(tracker::CAPTION_TIME_LIMIT * 2);
  console::line("[INFO] Desktop mode ended: " + counted(presses.load(), "press", "presses") +
                ", saved " + counted(shots.count(), "shot", "shots") + ".");
  return EXIT_OK;
}

}  // namespace clickory::cli
