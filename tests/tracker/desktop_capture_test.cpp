// Desktop capture end to end: real windows on a private X server, real clicks through
// XTEST, the real one-second delay, and the written PNGs read back by Pillow.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "desktop_capture_support.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "support/private_home.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"

extern char** environ;

namespace clickory::testing {
namespace {

using platform::Rect;
using platform::WindowHandle;
using Clock = std::chrono::steady_clock;

static auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession());

// The capture settings create their default folder below HOME on first use.
static auto* const home = ::testing::AddGlobalTestEnvironment(new PrivateHome());

constexpr auto SHOT_TIMEOUT = std::chrono::seconds(10);
constexpr Pixel RED{255, 0, 0};
constexpr std::uint32_t TARGET_COLOUR = 0x4080c0;
constexpr Pixel TARGET_PIXEL{0x40, 0x80, 0xc0};

class DesktopCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse = std::make_shared<CountingMouse>(platform::make_native_platform());
    platform::set_current(mouse);
    tracker::set_capture_directory(dir.path().string());
    tracker::set_screenshot_mode("focused");
    tracker::set_click_marker_enabled(true);
  }

  void TearDown() override {
    for (auto& hook : hooks) hook->stop();
    for (auto& t : hook_threads) t.join();
    platform::set_current(nullptr);
  }

  // Brings `window` to the front, starts a hook for it on a thread of its own and waits
  // until its listeners run. The future is ready once the hook's start() has returned.
  std::shared_future<void> start_hook(const TestWindow& window) {
    platform::current()->activate_window(window.id());
    hooks.push_back(std::make_unique<tracker::ActionHook>(window.id()));
    auto* hook = hooks.back().get();
    std::promise<void> returned;
    std::shared_future<void> done = returned.get_future().share();
    hook_threads.emplace_back([hook, r = std::move(returned)]() mutable {
      hook->start();
      r.set_value();
    });
    EXPECT_TRUE(wait_until_hook_listens(console));
    return done;
  }

  // A click in another window leaves no trace; waiting until the hook has handled it keeps
  // the test from moving on before the click was judged.
  void click_and_wait_until_judged(int x, int y) {
    long before = mouse->handled();
    click_at(x, y);
    ASSERT_TRUE(mouse->wait_for_handled(before + 2, SHOT_TIMEOUT));  // press and release
  }

  std::shared_ptr<CountingMouse> mouse;
  TempDir dir;
  ConsoleCapture console;
  std::vector<std::unique_ptr<tracker::ActionHook>> hooks;
  std::vector<std::thread> hook_threads;
};

std::vector<std::pair<int, int>> ring_probe_points(int mx, int my) {
  // Centre, four points on the 3-pixel ring of radius 20, and two just inside and outside it.
  return {{mx, my}, {mx + 19, my}, {mx - 19, my}, {mx, my + 19}, {mx, my - 19}, {mx + 16, my},
          {mx + 23, my}};
}

void expect_ring_at(const PngProbe& png) {
  ASSERT_EQ(png.pixels.size(), 7u);
  EXPECT_EQ(png.pixels[0], TARGET_PIXEL) << "centre";
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(png.pixels[i], RED) << "ring point " << i;
  EXPECT_EQ(png.pixels[5], TARGET_PIXEL) << "inside the ring";
  EXPECT_EQ(png.pixels[6], TARGET_PIXEL) << "outside the ring";
}

struct ModeCase {
  const char* mode;
  bool whole_desktop;
};

class DesktopCaptureModes : public DesktopCapture, public ::testing::WithParamInterface<ModeCase> {};

INSTANTIATE_TEST_SUITE_P(Modes, DesktopCaptureModes,
                         ::testing::Values(ModeCase{"focused", false}, ModeCase{"always", true}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_P(DesktopCaptureModes, EachClickInTheTargetGivesOneRingedShotAboutASecondLater) {
  tracker::set_screenshot_mode(GetParam().mode);
  TestWindow target({.title = "Target – Zielfenster", .x = 300, .y = 200, .width = 500,
                     .height = 360, .colour = TARGET_COLOUR});
  start_hook(target);
  Rect rect = *platform::current()->get_window_rect(target.id());
  int cx = 0, cy = 0;
  client_centre(target.id(), cx, cy);
  std::vector<std::pair<int, int>> clicks = {{cx, cy}, {cx - 150, cy - 80}};
  // One click at a time, so each file can be told from the other by its order.
  for (size_t i = 0; i < clicks.size(); ++i) {
    auto clicked = Clock::now();
    click_at(clicks[i].first, clicks[i].second);
    ASSERT_TRUE(console.wait_until([&](auto& lines) {
      return std::count_if(lines.begin(), lines.end(), [](auto& l) {
               return l.rfind("[SCREENSHOT] Saved: ", 0) == 0;
             }) == static_cast<long>(i + 1);
    }, SHOT_TIMEOUT));
    EXPECT_GE(Clock::now() - clicked, std::chrono::milliseconds(1000))
        << "shots wait a second after the press";
  }
  auto paths = saved_paths(console);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i].string());
    EXPECT_EQ(paths[i].parent_path(), dir.path());
    int ox = GetParam().whole_desktop ? 0 : rect.left, oy = GetParam().whole_desktop ? 0 : rect.top;
    auto png = probe_png(paths[i], ring_probe_points(clicks[i].first - ox, clicks[i].second - oy));
    EXPECT_EQ(png.mode, "RGB");
    EXPECT_EQ(png.width, GetParam().whole_desktop ? 1920 : rect.width());
    EXPECT_EQ(png.height, GetParam().whole_desktop ? 1080 : rect.height());
    expect_ring_at(png);
  }
  EXPECT_EQ(console.lines_starting("[MOUSE] Click at (").size(), 2u);
}

TEST_F(DesktopCapture, ClicksInAnotherWindowGiveNoShot) {
  TestWindow target({.title = "target", .x = 100, .y = 100, .colour = TARGET_COLOUR});
  TestWindow other({.title = "other", .x = 800, .y = 300});
  start_hook(target);
  platform::current()->activate_window(other.id());
  int ox = 0, oy = 0;
  client_centre(other.id(), ox, oy);
  click_and_wait_until_judged(ox, oy);
  platform::current()->activate_window(target.id());
  int tx = 0, ty = 0;
  client_centre(target.id(), tx, ty);
  click_at(tx, ty);
  ASSERT_TRUE(console.wait_for_line("[SCREENSHOT] Saved: ", SHOT_TIMEOUT, true));
  EXPECT_EQ(console.lines_starting("[MOUSE] Click at (").size(), 1u);
  EXPECT_TRUE(console.contains("[MOUSE] Click at (" + std::to_string(tx) + ", " +
                               std::to_string(ty) + ") with Button.left"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DesktopCapture, ASecondHookSupersedesTheFirst) {
  TestWindow first({.title = "first", .x = 60, .y = 60, .colour = TARGET_COLOUR});
  TestWindow second({.title = "second", .x = 900, .y = 400, .colour = TARGET_COLOUR});
  auto first_returned = start_hook(first);
  start_hook(second);
  EXPECT_EQ(first_returned.wait_for(std::chrono::seconds(5)), std::future_status::ready);

  platform::current()->activate_window(first.id());
  int fx = 0, fy = 0;
  client_centre(first.id(), fx, fy);
  click_and_wait_until_judged(fx, fy);
  platform::current()->activate_window(second.id());
  int sx = 0, sy = 0;
  client_centre(second.id(), sx, sy);
  click_at(sx, sy);
  ASSERT_TRUE(console.wait_for_line("[SCREENSHOT] Saved: ", SHOT_TIMEOUT, true));
  auto mouse = console.lines_starting("[MOUSE] Click at (");
  ASSERT_EQ(mouse.size(), 1u);
  EXPECT_EQ(mouse[0], "[MOUSE] Click at (" + std::to_string(sx) + ", " + std::to_string(sy) +
                          ") with Button.left");
  EXPECT_TRUE(console.contains("[SCREENSHOT] Mode: focused, hwnd: " + std::to_string(second.id())));
}

TEST_F(DesktopCapture, RemovedCaptureDirectoryGivesAnErrorLineAndNoFile) {
  auto gone = dir / "gone";
  tracker::set_capture_directory(gone.string());
  std::filesystem::remove(gone);
  TestWindow target({.title = "target", .colour = TARGET_COLOUR});
  start_hook(target);
  int x = 0, y = 0;
  client_centre(target.id(), x, y);
  click_at(x, y);
  ASSERT_TRUE(console.wait_for_line("[ERROR] Screenshot failed: ", SHOT_TIMEOUT, true));
  EXPECT_TRUE(console.lines_starting("[SCREENSHOT] Saved: ").empty());
  EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(DesktopCapture, TargetClosedDuringTheDelayGivesAnErrorLineAndNoFile) {
  auto target = std::make_unique<TestWindow>(WindowSpec{.title = "closing", .colour = TARGET_COLOUR});
  WindowHandle id = target->id();
  start_hook(*target);
  int x = 0, y = 0;
  client_centre(id, x, y);
  click_at(x, y);
  ASSERT_TRUE(console.wait_for_line("[MOUSE] Click at (", SHOT_TIMEOUT, true));
  target.reset();
  ASSERT_TRUE(console.wait_for_line("[SCREENSHOT ERROR] Could not get rect for hwnd " +
                                    std::to_string(id), SHOT_TIMEOUT));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The real backend, except that the window closes right after its rectangle was read.
class ClosingAfterRect : public ForwardingPlatform {
 public:
  ClosingAfterRect(std::shared_ptr<platform::Platform> real, std::unique_ptr<TestWindow> w)
      : ForwardingPlatform(std::move(real)), window_(std::move(w)) {}
  std::optional<Rect> get_window_rect(WindowHandle h) override {
    auto r = ForwardingPlatform::get_window_rect(h);
    window_.reset();
    return r;
  }

 private:
  std::unique_ptr<TestWindow> window_;
};

TEST_F(DesktopCapture, TargetClosedBetweenRectAndGrabGivesAnErrorLineAndNoFile) {
  auto window = std::make_unique<TestWindow>(WindowSpec{.title = "vanishing", .colour = TARGET_COLOUR});
  WindowHandle id = window->id();
  platform::set_current(std::make_shared<ClosingAfterRect>(platform::current(), std::move(window)));
  EXPECT_FALSE(tracker::take_screenshot_and_highlight(10, 10, id));
  EXPECT_TRUE(console.contains("[SCREENSHOT ERROR] Failed to grab focused window"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Runs the exit helper and waits for it with a deadline; -1 when it hung, -2 on a signal.
int run_exit_helper(const std::filesystem::path& capture_dir, const std::filesystem::path& log,
                    int code) {
  std::vector<std::string> args = {CLICKORY_EXIT_HELPER, capture_dir.string(), log.string(),
                                   std::to_string(code)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -3;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) return -2;
  return WEXITSTATUS(status);
}

TEST_F(DesktopCapture, ProcessExitsCleanlyWhileListenersAndShotThreadsRun) {
  auto log = dir / "helper.log";
  int code = run_exit_helper(dir.path(), log, 7);
  EXPECT_EQ(code, 7) << "-1: hung, -2: killed by a signal";
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[MOUSE] Click at ("), std::string::npos) << text;
  EXPECT_NE(text.find("helper: exiting"), std::string::npos) << "console lines are flushed: " << text;
}

}  // namespace
}  // namespace clickory::testing
