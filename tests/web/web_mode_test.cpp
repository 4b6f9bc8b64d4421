#include "web/web_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/eventually.h"
#include "tracker/screenshot.h"
#include "web/browser_names.h"
#include "web_fixture.h"

namespace clickory::web {
namespace {

using clickory::testing::eventually;
using platform::FakeWindow;

TEST(BrowserNames, NamesComeFromTheLastPathPartInLowerCase) {
  struct Case {
    const char* path;
    char separator;
    const char* name;
  };
  const std::vector<Case> cases = {
      {R"(C:\Program Files\Google\Chrome\Application\CHROME.EXE)", '\\', "chrome.exe"},
      {R"(C:\tools\ChromeDriver.exe)", '\\', "chromedriver.exe"},
      {"/usr/lib/chromium/chromium", '/', "chromium"},
      {"/opt/Google/Chrome/Chrome", '/', "chrome"},
      {"firefox", '/', "firefox"},
      {"", '/', ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(executable_name_from_path(c.path, c.separator), c.name) << c.path;
}

TEST(BrowserNames, WindowsTableHoldsTheInstalledExecutables) {
  const auto& w = windows_executable_names();
  EXPECT_EQ(w.webdrivers, (std::set<std::string>{"chromedriver.exe", "geckodriver.exe",
                                                 "msedgedriver.exe", "operadriver.exe"}));
  EXPECT_EQ(w.browsers, (std::set<std::string>{"brave.exe", "chrome.exe", "firefox.exe",
                                               "msedge.exe", "opera.exe"}));
  EXPECT_EQ(w.separator, '\\');
}

TEST(BrowserNames, PosixTableHoldsTheSameProgramsAndTheirLinuxNames) {
  const auto& p = posix_executable_names();
  for (const char* d : {"chromedriver", "geckodriver", "msedgedriver", "operadriver"})
    EXPECT_TRUE(p.webdrivers.count(d)) << d;
  for (const char* b :
       {"brave", "chrome", "firefox", "msedge", "opera", "chromium", "chromium-browser",
        "google-chrome", "firefox-esr", "brave-browser", "microsoft-edge"})
    EXPECT_TRUE(p.browsers.count(b)) << b;
  for (const auto& name : p.browsers) EXPECT_EQ(name.find(".exe"), std::string::npos);
}

class WebModeTest : public clickory::testing::WebCaptureTest {
 protected:
  void SetUp() override {
    WebCaptureTest::SetUp();
    // Watchers run on threads of their own; with real time their pauses are real pauses.
    set_clock(nullptr);
    fake->add_process(10, "/usr/lib/chromium/chromium");
    fake->add_process(11, "/usr/bin/Firefox-ESR");
    fake->add_process(20, "/usr/bin/bash");
  }

  void TearDown() override {
    for (auto* m : managers) m->stop();
    // Watchers still use the fake desktop until they have seen their stop request.
    EXPECT_TRUE(eventually([&] {
      for (auto& w : all_watchers)
        if (!w.finished()) return false;
      return true;
    }));
    WebCaptureTest::TearDown();
  }

  _AutoWebDriverManager& manager() {
    owned.push_back(std::make_unique<_AutoWebDriverManager>());
    managers.push_back(owned.back().get());
    return *owned.back();
  }
  platform::WindowHandle browser(const std::string& title, platform::ProcessId pid = 10) {
    return fake->add_window(clickory::testing::fake_window(title, {0, 0, 300, 200}, pid));
  }
  void start_driver() { fake->add_process(30, "/usr/bin/chromedriver"); }
  std::set<platform::WindowHandle> watched(_AutoWebDriverManager& m) {
    std::set<platform::WindowHandle> out;
    for (auto& [h, w] : m.watchers()) {
      out.insert(h);
      all_watchers.push_back(w);
    }
    return out;
  }
  void scan(_AutoWebDriverManager& m) {
    m.scan_once();
    watched(m);
  }

  std::vector<std::unique_ptr<_AutoWebDriverManager>> owned;
  std::vector<_AutoWebDriverManager*> managers;
  std::vector<WebWatcher> all_watchers;
};

TEST_F(WebModeTest, WindowsFromBeforeTheDriverAreNeverTrackedNewOnesAre) {
  auto& m = manager();
  auto early = browser("Start page");
  scan(m);
  EXPECT_FALSE(m.driver_seen());
  auto same_scan = browser("Opened by the driver");
  start_driver();
  scan(m);
  EXPECT_TRUE(m.driver_seen());
  EXPECT_TRUE(console->contains("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  EXPECT_EQ(m.seen_before_driver(), (std::set<platform::WindowHandle>{early, same_scan}));
  scan(m);
  EXPECT_TRUE(watched(m).empty());
  auto later = browser("Automated");
  scan(m);
  scan(m);
  EXPECT_EQ(watched(m), std::set<platform::WindowHandle>{later});
  EXPECT_EQ(console->lines_starting("[AUTO] Start watcher").size(), 1u);
}

TEST_F(WebModeTest, DriverWindowFromTheScanThatFindsTheDriverIsTracked) {
  auto& m = manager();
  scan(m);
  // The driver's browser (41) starts a helper (42) that opens a window, all in one scan.
  start_driver();
  fake->add_process(41, "/usr/lib/chromium/chromium");
  fake->add_process(42, "/usr/lib/chromium/chromium");
  fake->set_parent_process(41, 30);
  fake->set_parent_process(42, 41);
  fake->set_parent_process(30, 1);
  auto by_driver = browser("Opened by the driver", 42);
  auto by_hand = browser("Opened by hand", 10);
  scan(m);
  EXPECT_TRUE(m.driver_seen());
  EXPECT_EQ(m.seen_before_driver(), std::set<platform::WindowHandle>{by_hand});
  scan(m);
  EXPECT_EQ(watched(m), std::set<platform::WindowHandle>{by_driver});
}

TEST_F(WebModeTest, CircularParentChainEndsAndCountsAsByHand) {
  auto& m = manager();
  start_driver();
  fake->add_process(41, "/usr/lib/chromium/chromium");
  fake->add_process(42, "/usr/lib/chromium/chromium");
  fake->set_parent_process(41, 42);
  fake->set_parent_process(42, 41);
  auto looped = browser("Looped", 41);
  scan(m);
  EXPECT_EQ(m.seen_before_driver(), std::set<platform::WindowHandle>{looped});
}

struct ReuseCase {
  const char* name;
  bool scan_while_gone;  // a scan runs between the window's end and its id's reuse
};

class WindowIdReuse : public WebModeTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(WindowIdReuse, ANotedWindowThatGoesIsForgottenAndItsIdTrackedWhenReused) {
  auto& m = manager();
  auto by_hand = browser("Opened by hand", 10);
  start_driver();
  scan(m);
  ASSERT_TRUE(m.driver_seen());
  fake->remove_window(by_hand);
  if (GetParam().scan_while_gone) scan(m);
  fake->add_process(41, "/usr/lib/chromium/chromium");
  fake->add_window_as(by_hand, clickory::testing::fake_window("Automated", {0, 0, 300, 200}, 41));
  scan(m);
  EXPECT_EQ(watched(m), std::set<platform::WindowHandle>{by_hand});
}

INSTANTIATE_TEST_SUITE_P(Table, WindowIdReuse,
                         ::testing::Values(ReuseCase{"GoneForAScan", true},
                                           ReuseCase{"ReusedBetweenTwoScans", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebModeTest, StartLineNamesTitleAndTheCaptureDirectoryOfThatMoment) {
  auto& m = manager();
  start_driver();
  scan(m);
  auto first = browser("First");
  scan(m);
  auto other_dir = dir->path() / "later";
  tracker::set_capture_directory(other_dir.string());
  auto second = browser("Second");
  scan(m);
  auto starts = console->lines_starting("[AUTO] Start watcher");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], "[AUTO] Start watcher for hwnd=" + std::to_string(first) +
                           " title='First' \xE2\x86\x92 " + dir->path().string());
  EXPECT_EQ(starts[1], "[AUTO] Start watcher for hwnd=" + std::to_string(second) +
                           " title='Second' \xE2\x86\x92 " + other_dir.string());
  auto w = m.watchers();
  EXPECT_EQ(w.at(first).out_dir(), dir->path());
  EXPECT_EQ(w.at(second).out_dir(), other_dir);
}

TEST_F(WebModeTest, OnlyVisibleNonToolWindowsOfBrowserProcessesAreTracked) {
  auto& m = manager();
  start_driver();
  scan(m);
  fake->add_process(12, "/usr/bin/CHROMIUM");
  fake->add_process(13, "");  // a process whose name cannot be read
  auto tool_window = clickory::testing::fake_window("Tool", {0, 0, 50, 50}, 10);
  tool_window.tool = true;
  auto hidden_window = clickory::testing::fake_window("Hidden", {0, 0, 50, 50}, 10);
  hidden_window.visible = false;
  auto tool = fake->add_window(tool_window);
  auto hidden = fake->add_window(hidden_window);
  auto shell = browser("Terminal", 20);
  auto unknown = browser("Unknown", 13);
  auto no_pid =
      fake->add_window(clickory::testing::fake_window("No pid", {0, 0, 50, 50}, std::nullopt));
  auto upper = browser("Upper case", 12);
  auto firefox = browser("Firefox", 11);
  scan(m);
  EXPECT_EQ(watched(m), (std::set<platform::WindowHandle>{upper, firefox}));
  for (auto h : {tool, hidden, shell, unknown, no_pid}) EXPECT_FALSE(watched(m).count(h));
}

TEST_F(WebModeTest, OnceTrackingWindowsOpenedByHandAreTrackedAfterTheDriverExits) {
  auto& m = manager();
  start_driver();
  scan(m);
  fake->remove_process(30);
  auto by_hand = browser("By hand");
  scan(m);
  EXPECT_EQ(watched(m), std::set<platform::WindowHandle>{by_hand});
}

TEST_F(WebModeTest, WindowThatGoesLosesItsWatcherAndComesBackWithANewOne) {
  auto& m = manager();
  start_driver();
  scan(m);
  auto win = browser("Page");
  scan(m);
  auto first = m.watchers().at(win);
  fake->update_window(win, [](FakeWindow& w) { w.visible = false; });
  scan(m);
  EXPECT_TRUE(watched(m).empty());
  EXPECT_TRUE(first.stop_requested());
  EXPECT_TRUE(console->contains("[AUTO] Stop watcher for hwnd=" + std::to_string(win)));
  fake->update_window(win, [](FakeWindow& w) { w.visible = true; });
  scan(m);
  ASSERT_EQ(watched(m), std::set<platform::WindowHandle>{win});
  EXPECT_FALSE(m.watchers().at(win).stop_requested());
}

TEST_F(WebModeTest, ClosedWindowIsReportedByItsWatcherAndStoppedByTheNextScan) {
  auto& m = manager();
  start_driver();
  scan(m);
  auto win = browser("Page");
  scan(m);
  auto w = m.watchers().at(win);
  std::string h = std::to_string(win);
  fake->remove_window(win);
  ASSERT_TRUE(console->wait_for_line("[WEB] Session ended for hwnd=" + h));
  EXPECT_TRUE(console->contains("[WEB] hwnd=" + h + " closed. Stopping."));
  EXPECT_EQ(watched(m), std::set<platform::WindowHandle>{win});  // kept until the next scan
  scan(m);
  EXPECT_TRUE(watched(m).empty());
  EXPECT_TRUE(console->contains("[AUTO] Stop watcher for hwnd=" + h));
}

TEST_F(WebModeTest, TwoManagersBothWatchTheSameNewWindow) {
  auto& a = manager();
  auto& b = manager();
  start_driver();
  scan(a);
  scan(b);
  auto win = browser("Page");
  scan(a);
  scan(b);
  EXPECT_EQ(watched(a), std::set<platform::WindowHandle>{win});
  EXPECT_EQ(watched(b), std::set<platform::WindowHandle>{win});
  EXPECT_EQ(console->lines_starting("[AUTO] Start watcher").size(), 2u);
}

TEST_F(WebModeTest, ProcessListingFailureFindsNoDriver) {
  auto& m = manager();
  start_driver();
  fake->set_process_listing_fails(true);
  scan(m);
  EXPECT_FALSE(m.driver_seen());
  fake->set_process_listing_fails(false);
  scan(m);
  EXPECT_TRUE(m.driver_seen());
}

TEST_F(WebModeTest, StopEndsRunAndEveryWatcher) {
  auto& m = manager();
  start_driver();
  auto runner = std::thread([&] { m.run(); });
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  auto win = browser("Page");
  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=" + std::to_string(win),
                                     std::chrono::seconds(10), true));
  auto watcher = m.watchers().at(win);
  all_watchers.push_back(watcher);
  m.stop();
  runner.join();  // the test's own thread; the product never joins
  EXPECT_TRUE(m.watchers().empty());
  EXPECT_TRUE(watcher.stop_requested());
  EXPECT_EQ(console->lines()[0], "[AUTO] Waiting for WebDriver session\xE2\x80\xA6");
}

TEST_F(WebModeTest, StartWebModeReportsAFailureStopsItsWatchersAndReturns) {
  start_driver();
  std::vector<std::string> seen;
  auto runner = std::thread([] { start_web_mode(); });
  ASSERT_TRUE(
      console->wait_for_line("[AUTO] WebDriver detected. Tracking NEW browser windows only."));
  auto first = browser("First");
  ASSERT_TRUE(console->wait_for_line("[AUTO] Start watcher for hwnd=" + std::to_string(first),
                                     std::chrono::seconds(10), true));
  // The capture directory becomes a plain file: the next watcher cannot make its folder.
  std::filesystem::remove_all(dir->path());
  std::ofstream(dir->path()) << "not a folder";
  browser("Second");
  ASSERT_TRUE(console->wait_for_line("[ERROR] Web mode failed: ", std::chrono::seconds(10), true));
  runner.join();
  ASSERT_TRUE(console->wait_for_line("[WEB] Session ended for hwnd=" + std::to_string(first)));
  std::filesystem::remove(dir->path());
  std::filesystem::create_directories(dir->path());
}

TEST_F(WebModeTest, SecondStartWhileOneRunsStartsNothingAndAfterAStopANewOneStarts) {
  const std::string waiting = "[AUTO] Waiting for WebDriver session\xE2\x80\xA6";
  auto first = std::thread([] { start_web_mode(); });
  ASSERT_TRUE(console->wait_for_line(waiting));
  start_web_mode();  // returns at once
  EXPECT_EQ(console->lines_starting("[AUTO] Web mode is already running.").size(), 1u);
  stop_all_web_modes();
  first.join();
  auto second = std::thread([] { start_web_mode(); });
  ASSERT_TRUE(console->wait_until(
      [&](auto& lines) { return std::count(lines.begin(), lines.end(), waiting) == 2; }));
  stop_all_web_modes();
  second.join();
  EXPECT_EQ(console->lines_starting("[AUTO] Web mode is already running.").size(), 1u);
  EXPECT_TRUE(console->lines_starting("[ERROR]").empty());
}

}  // namespace
}  // namespace clickory::web
