// Web mode for real: a private X server, Debian's Chromium driven by chromedriver over
// loopback, and the native X11 platform.

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "browser_process.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb_session.h"
#include "tracker/screenshot.h"
#include "util/sidecar.h"
#include "platform/process_exit.h"
#include "web/web_mode.h"
#include "webdriver_client.h"

namespace clickory::web {
namespace {

using namespace std::chrono_literals;
using clickory::testing::ChildGroup;
using clickory::testing::eventually;

auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 800));

std::string page(const std::string& title, const std::string& colour, const std::string& text) {
  return "<html><head><title>" + title +
         "</title></head><body style='margin:0;font:28px sans-serif'>"
         "<div id='panel' style='height:100vh;background:" +
         colour + "'>" + text + "</div></body></html>";
}

// The script that turns the page into another state. The title stays: the browser draws
// it apart from the page, so a change of both could be grabbed half done.
std::string to_state(const std::string& colour, const std::string& text) {
  return "var p=document.getElementById('panel');"
         "p.style.background='" +
         colour + "';p.textContent='" + text + "';";
}

std::vector<WindowHandle> browser_windows() {
  auto found = _AutoWebDriverManager::_scan_browser_windows();
  return {found.begin(), found.end()};
}

std::size_t saved_count(const std::vector<std::string>& lines) {
  return std::count_if(lines.begin(), lines.end(),
                       [](auto& l) { return l.rfind("[WEB][SCREENSHOT] Saved: ", 0) == 0; });
}

// What a line of Python prints about the image `im` that Pillow opened from `path`: an
// independent look at what we wrote.
std::string pillow_says(const std::string& expression, const std::string& path) {
  std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; im=Image.open(sys.argv[1]);"
                    " print(" + expression + ")\" '" + path + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  char line[128] = {0};
  if (pipe && fgets(line, sizeof line, pipe)) {
  }
  if (pipe) pclose(pipe);
  std::string s(line);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// "PNG RGB (w, h)".
std::string pillow_mode_and_size(const std::string& path) { return pillow_says("im.format, im.mode, im.size", path); }

// The colour of the shot at the middle of its width, two thirds down: "r g b".
std::string pillow_centre_colour(const std::string& path) {
  return pillow_says("*im.convert('RGB').getpixel((im.width // 2, im.height * 2 // 3))", path);
}

std::vector<std::string> saved_paths(const std::vector<std::string>& lines) {
  const std::string prefix = "[WEB][SCREENSHOT] Saved: ";
  std::vector<std::string> out;
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

class WebModeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", tmp.path().string());
    tracker::set_capture_directory((tmp.path() / "captures").string());
    console = std::make_unique<clickory::testing::ConsoleCapture>(true);
  }
  void TearDown() override {
    stop_all_web_modes();
    if (web_mode.joinable()) web_mode.join();
    if (driver_client) {
      try {
        driver_client->delete_session();
      } catch (const std::exception&) {
      }
    }
    driver.reset();
    by_hand.reset();
    console.reset();
  }

  // A Chromium opened by hand, as a user opens one, showing `title`.
  void open_by_hand(const std::string& title) {
    auto args = std::vector<std::string>{clickory::testing::CHROMIUM};
    for (auto& f : clickory::testing::quiet_chromium_flags(tmp.path() / "hand-profile"))
      args.push_back(f);
    args.push_back("--window-position=700,400");
    args.push_back("--window-size=500,350");
    args.push_back(clickory::testing::data_url(page(title, "#ddd", "opened by hand")));
    by_hand = std::make_unique<ChildGroup>(args);
  }

  void start_driver() {
    const int port = clickory::testing::free_loopback_port();
    driver = std::make_unique<ChildGroup>(std::vector<std::string>{
        clickory::testing::CHROMEDRIVER, "--port=" + std::to_string(port), "--allowed-ips=127.0.0.1"});
    driver_client = std::make_unique<clickory::testing::WebDriverClient>(port);
    ASSERT_TRUE(eventually([&] { return driver_client->ready(); }, 30s));
  }

  // A browser session of the driver: its Chromium opens a window on the first page.
  void open_driver_session(const std::string& first_page = page("Start", "#eee", "start")) {
    nlohmann::json chrome_args =
        clickory::testing::quiet_chromium_flags(tmp.path() / "driver-profile");
    chrome_args.push_back("--window-position=0,0");
    chrome_args.push_back("--window-size=900,650");
    driver_client->create_session(
        {{"browserName", "chrome"},
         {"pageLoadStrategy", "normal"},
         {"timeouts", {{"pageLoad", 20000}, {"script", 10000}}},
         {"goog:chromeOptions", {{"binary", clickory::testing::CHROMIUM}, {"args", chrome_args}}}});
    driver_client->set_timeouts(20000, 10000);
    driver_client->navigate(clickory::testing::data_url(first_page));
  }

  void start_web_mode_thread() {
    web_mode = std::thread([] { start_web_mode(); });
    ASSERT_TRUE(console->wait_for_line("[AUTO] Waiting for WebDriver session\xE2\x80\xA6"));
  }

  // The windows given a watcher so far.
  std::vector<WindowHandle> watched() {
    const std::string prefix = "[AUTO] Start watcher for hwnd=";
    std::vector<WindowHandle> out;
    for (auto& line : console->lines_starting(prefix)) out.push_back(std::stoull(line.substr(prefix.size())));
    return out;
  }

  clickory::testing::TempDir tmp;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  std::unique_ptr<clickory::testing::ConsoleCapture> console;
  std::unique_ptr<ChildGroup> by_hand, driver;
  std::unique_ptr<clickory::testing::WebDriverClient> driver_client;
  std::thread web_mode;
};

TEST_F(WebModeDesktopTest, DriverWindowIsWatchedAndItsPageChangesAreSavedOnce) {
  // A browser window opened by hand before any driver runs.
  open_by_hand("By hand");
  ASSERT_TRUE(eventually([] { return !browser_windows().empty(); }, 60s));
  const auto hand_windows = browser_windows();

  start_web_mode_thread();
  // Scans leave no trace while waiting; give the manager two of them to note the window.
  std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * SCAN_INTERVAL));

  start_driver();
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  open_driver_session();

  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=", 20s, true));
  auto starts = console->lines_starting("[AUTO] Start watcher for hwnd=");
  ASSERT_EQ(starts.size(), 1u) << "only the driver's window is new";
  WindowHandle hwnd =
      std::stoull(starts[0].substr(std::string("[AUTO] Start watcher for hwnd=").size()));
  for (auto h : hand_windows) EXPECT_NE(h, hwnd) << "the window opened by hand is never tracked";
  EXPECT_NE(starts[0].find((tmp.path() / "captures").string()), std::string::npos);
  platform::current()->activate_window(hwnd);

  // The first frame, then the loaded page settles (the tab's icon included).
  ASSERT_TRUE(console->wait_for_line("[WEB][SCREENSHOT] Saved: ", 20s, true));
  ASSERT_TRUE(eventually(
      [&] { return platform::current()->get_window_text(hwnd).find("Start") == 0; }, 20s));
  std::this_thread::sleep_for(2s);
  // From here on only scripts change the page, so a state looks the same each time.
  std::size_t before = saved_count(console->lines());
  driver_client->execute_script(to_state("#fff", "state A"));
  ASSERT_TRUE(console->wait_until([&](auto& lines) { return saved_count(lines) > before; }, 10s));
  std::this_thread::sleep_for(2s);
  const std::size_t after_a = saved_count(console->lines());

  driver_client->execute_script(to_state("#36c", "state B"));
  ASSERT_TRUE(console->wait_until([&](auto& lines) { return saved_count(lines) > after_a; }, 10s))
      << "a page change through the driver is saved";
  std::this_thread::sleep_for(2s);
  const std::size_t after_b = saved_count(console->lines());

  driver_client->execute_script(to_state("#fff", "state A"));
  // Back to a state saved a moment ago: a dozen cycles go by without a new shot.
  std::this_thread::sleep_for(std::chrono::duration<double>(12 * CAPTURE_INTERVAL_SEC));
  EXPECT_EQ(saved_count(console->lines()), after_b);

  for (auto& line : console->lines_starting("[WEB][SCREENSHOT] Saved: ")) {
    std::string path = line.substr(std::string("[WEB][SCREENSHOT] Saved: ").size());
    EXPECT_EQ(pillow_mode_and_size(path).rfind("PNG RGB (", 0), 0u) << path;
  }

  std::string h = std::to_string(hwnd);
  driver_client->close_window();
  ASSERT_TRUE(console->wait_for_line("[WEB] Session ended for hwnd=" + h, 20s));
  ASSERT_TRUE(console->wait_for_line("[AUTO] Stop watcher for hwnd=" + h, 5s));
  // The watcher looks every 0.2 s, the manager every 0.8 s: mostly the watcher sees the
  // window go first and says so; when the scan comes first, its stop request ends the
  // watcher at once, which may print its last line before the manager prints its own.
  auto lines = console->lines();
  auto at = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) - lines.begin();
  };
  const auto closed = at("[WEB] hwnd=" + h + " closed. Stopping."),
             ended = at("[WEB] Session ended for hwnd=" + h),
             stopped = at("[AUTO] Stop watcher for hwnd=" + h);
  const std::ptrdiff_t none = static_cast<std::ptrdiff_t>(lines.size());
  EXPECT_TRUE(closed == none || closed < ended) << "the close is reported before the end";
  EXPECT_NE(stopped, none);
  EXPECT_TRUE(console->lines_starting("[WEB][WATCHER ERROR]").empty());
  EXPECT_TRUE(console->lines_starting("[ERROR]").empty());
}

// A new driver window passes through a loading frame and an empty tab before its page: only
// the page, once settled, is saved. A message shown for two seconds is saved before it goes
// (long enough to settle even in the slow sanitizer builds).
TEST_F(WebModeDesktopTest, DriverWindowGivesOneShotOfItsSettledPageAndAShortMessageIsKept) {
  start_web_mode_thread();
  start_driver();
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  open_driver_session(page("Orders", "rgb(40,90,200)", "orders"));
  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=", 20s, true));
  const WindowHandle hwnd = watched().front();
  platform::current()->activate_window(hwnd);

  const std::string orders = "40 90 200";
  auto shots_of_orders = [&] {
    auto shots = saved_paths(console->lines());
    return std::count_if(shots.begin(), shots.end(), [&](auto& p) { return pillow_centre_colour(p) == orders; });
  };
  ASSERT_TRUE(eventually([&] { return shots_of_orders() > 0; }, 20s));
  // Ten cycles past the settle time go by without a further shot.
  std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SEC + 10 * CAPTURE_INTERVAL_SEC));
  auto shots = saved_paths(console->lines());
  EXPECT_EQ(shots_of_orders(), 1) << "one shot of the loaded page, none of its loading frames";
  // Before the driver goes to the page the browser shows a start page of its own; on a busy
  // machine it may stand still longer than the settle time and so earn a shot of its own.
  ASSERT_LE(shots.size(), 2u) << "the browser's passing frames are not saved";
  std::cout << "[ INFO     ] " << shots.size() << " shot(s) before the page changed\n";

  driver_client->execute_script(to_state("rgb(200,40,40)", "Saved!") +
                                "setTimeout(function(){" + to_state("rgb(40,160,60)", "next") + "}, 2000);");
  const std::size_t before = shots.size();
  ASSERT_TRUE(console->wait_until([&](auto& lines) { return saved_count(lines) >= before + 2; }, 15s));
  shots = saved_paths(console->lines());
  EXPECT_EQ(pillow_centre_colour(shots[before]), "200 40 40") << "the message shown for two seconds";
  EXPECT_EQ(util::read_sidecar_text(shots[before]), "Page 'Orders'");
  EXPECT_EQ(pillow_centre_colour(shots[before + 1]), "40 160 60");
}

// The driver and its first window are both there at the first scan: the window is the
// driver's, so it is not taken for one opened before the driver.
TEST_F(WebModeDesktopTest, DriverWindowOpenedBeforeTheFirstScanIsTracked) {
  start_driver();
  open_driver_session();
  ASSERT_TRUE(eventually([] { return !browser_windows().empty(); }, 60s));
  const auto driver_windows = browser_windows();

  start_web_mode_thread();
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=", 10s, true))
      << "the driver's first window is tracked";
  EXPECT_EQ(watched(), driver_windows);
}

// The window system hands a closed window's id to the next new window: a browser window
// noted before the driver, then closed, must not keep the driver's window from being tracked.
TEST_F(WebModeDesktopTest, DriverWindowIsTrackedAfterANotedWindowClosed) {
  open_by_hand("By hand");
  ASSERT_TRUE(eventually([] { return !browser_windows().empty(); }, 60s));
  const auto hand_windows = browser_windows();
  start_web_mode_thread();
  std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * SCAN_INTERVAL));
  by_hand->kill_all();
  ASSERT_TRUE(eventually([] { return browser_windows().empty(); }, 20s));

  start_driver();
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  open_driver_session();
  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=", 20s, true))
      << "the driver's window is tracked";
  auto tracked = watched();
  ASSERT_EQ(tracked.size(), 1u);
  std::cout << "[ INFO     ] hand window " << hand_windows.front() << ", driver window "
            << tracked.front() << (tracked.front() == hand_windows.front() ? " (same id)" : "") << "\n";
}

}  // namespace
}  // namespace clickory::web

// Watchers are detached and may still be mid-cycle when the last test ends; the program
// ends the way Clickory itself does, without running library exit handlers underneath them.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int code = RUN_ALL_TESTS();
  std::cout.flush();
  clickory::exit_process(code);
}
