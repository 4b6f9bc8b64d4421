// Press to caption, beside its floor: one bare AT-SPI get_accessible_at_point round trip on
// the same window and point, measured in a child process (libatspi keeps process-wide state
// that our own worker thread owns in this one). Then the input hook's press-to-callback time
// with and without captions. Everything runs on a private X server and accessibility bus.

#include <atspi/atspi.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/accessibility_bus.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb_session.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "tracker/step_caption.h"
#include "tracker/window_selector.h"

namespace {

using namespace clickory;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

int runs() {
  const char* text = std::getenv("CLICKORY_BENCH_RUNS");
  return text ? std::max(3, std::atoi(text)) : 50;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Target {
  std::string name;
  pid_t pid = -1;
  platform::WindowHandle window = 0;
  int x = 0, y = 0;
};

bool locate(Target& t, const std::string& title, const fs::path& positions, const std::string& element) {
  return clickory::testing::eventually(
      [&] {
        for (const auto& [hwnd, text] : tracker::list_open_windows())
          if (text == title) t.window = hwnd;
        std::ifstream in(positions);
        std::string name;
        int x = 0, y = 0;
        while (in >> std::ws && std::getline(in, name, '\t') && in >> x >> y)
          if (name == element) t.x = x, t.y = y;
        return t.window != 0 && t.x > 0;
      },
      std::chrono::seconds(30));
}

// The floor, in a child: the registered application of the process, its window under the
// point, then timed single get_accessible_at_point calls on that window.
double bare_round_trip_micros(const Target& t) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    double result = -1;
    if (atspi_init() != 2) {
      AtspiAccessible* desktop = atspi_get_desktop(0);
      AtspiAccessible* window = nullptr;
      for (int i = 0; !window && i < atspi_accessible_get_child_count(desktop, nullptr); ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(t.pid))
          window = atspi_accessible_get_child_at_index(app, 0, nullptr);
      }
      if (window) {
        AtspiComponent* component = atspi_accessible_get_component_iface(window);
        std::vector<double> times;
        for (int i = 0; i < runs() + 3; ++i) {
          auto start = Clock::now();
          AtspiAccessible* hit =
              atspi_component_get_accessible_at_point(component, t.x, t.y, ATSPI_COORD_TYPE_SCREEN, nullptr);
          if (i >= 3) times.push_back(micros_since(start));
          if (hit) g_object_unref(hit);
        }
        result = median(times);
      }
    }
    if (write(pipe_fds[1], &result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  double result = -1;
  if (read(pipe_fds[0], &result, sizeof result) != sizeof result) result = -1;
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return result;
}

// Ours, up to the sentence: what the caption thread does for a press.
double press_to_caption_known_micros(const Target& t) {
  std::vector<double> times;
  auto p = platform::current();
  for (int i = 0; i < runs() + 3; ++i) {
    auto start = Clock::now();
    std::string title = p->get_window_text(t.window);
    auto element = p->accessible_element_at(t.window, t.x, t.y, tracker::CAPTION_TIME_LIMIT);
    std::string caption = tracker::compose_caption("Left click", element, title);
    if (i >= 3) times.push_back(micros_since(start));
    if (i == 0) std::printf("  %s\n", caption.c_str());
  }
  return median(times);
}

// Ours, the whole way: the press handed to the captions, the shot already written, until
// the sidecar is.
double press_to_caption_micros(const Target& t, const fs::path& shot) {
  tracker::StepCaptions captions;
  std::vector<double> times;
  for (int i = 0; i < runs() + 3; ++i) {
    auto start = Clock::now();
    auto pending = captions.begin(t.window, t.x, t.y, "Button.left");
    pending->shot_saved(shot);
    pending.reset();
    captions.wait_idle(std::chrono::seconds(5));
    if (i >= 3) times.push_back(micros_since(start));
  }
  return median(times);
}

// The hook's handler from the press to the callback, shots off, presses 10 px apart.
double press_to_callback_micros(const Target& t, bool with_captions) {
  Clock::time_point called;
  tracker::ActionHook hook(t.window, [&](int, int, const std::string&) { called = Clock::now(); });
  if (with_captions) hook.step_captions = std::make_shared<tracker::StepCaptions>();
  std::vector<double> times;
  for (int i = 0; i < runs(); ++i) {
    auto start = Clock::now();
    hook.handle_mouse_click(t.x + (i % 2) * 10, t.y, "Button.left", true);
    times.push_back(std::chrono::duration<double, std::micro>(called - start).count());
  }
  if (hook.step_captions) hook.step_captions->wait_idle(std::chrono::seconds(10));
  return median(times);
}

}  // namespace

int main() {
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1600, 1200);
  clickory::testing::AccessibilityBus bus;
  bus.SetUp();
  setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  clickory::testing::TempDir dir;
  tracker::set_capture_directory(dir.path().string());
  tracker::set_screenshot_mode("none");
  fs::path shot = dir.path() / "shot.png";
  std::ofstream(shot) << "stand-in";

  Target qt{"Qt window, 200 widgets"}, gtk{"GTK window"};
  qt.pid = clickory::testing::spawn({CLICKORY_QT_TARGET, (dir.path() / "qt.txt").string(), "--many", "200"}, 0);
  gtk.pid = clickory::testing::spawn({"/usr/bin/python3", CLICKORY_GTK_TARGET, (dir.path() / "gtk.txt").string()}, 0);
  if (!locate(qt, "Caption Target", dir.path() / "qt.txt", "Save") ||
      !locate(gtk, "GTK Target", dir.path() / "gtk.txt", "Open")) {
    std::fprintf(stderr, "the target windows did not open\n");
    return 1;
  }
  platform::set_current(platform::make_native_platform());

  // The floors first: a child forked once this process talks to the bus would share its
  // connection.
  std::map<Target*, double> floors;
  for (Target* t : {&qt, &gtk}) floors[t] = bare_round_trip_micros(*t);
  for (Target* t : {&qt, &gtk}) {
    std::printf("%s:\n", t->name.c_str());
    double known = press_to_caption_known_micros(*t);
    double written = press_to_caption_micros(*t, shot);
    std::printf("  bare get_accessible_at_point %8.0f us\n", floors[t]);
    std::printf("  press to caption known       %8.0f us  %6.1fx\n", known, known / floors[t]);
    std::printf("  press to sidecar written     %8.0f us  %6.1fx\n", written, written / floors[t]);
  }
  double plain = press_to_callback_micros(qt, false);
  double captioned = press_to_callback_micros(qt, true);
  std::printf("hook press to callback: %.1f us without captions, %.1f us with (%.2fx)\n", plain, captioned,
              captioned / plain);
  for (pid_t pid : {qt.pid, gtk.pid}) kill(-pid, SIGKILL);
  bus.TearDown();
  return 0;
}
