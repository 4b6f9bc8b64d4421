// Desktop mode end to end on the private X desktop with the native backend: real windows,
// the real chooser, real clicks, real screenshot files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "chooser_fixture.h"
#include "imaging/png_file.h"
#include "platform/platform.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tk/tk_thread.h"
#include "tracker/screenshot.h"
#include "tracker/window_selector.h"

namespace clickory::tracker {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ChooserDriver;
using clickory::testing::eventually;
using clickory::testing::Session;
using clickory::testing::TestWindow;
using clickory::testing::WindowSpec;

// Windows of other programs: the chooser never offers this program's own.
constexpr long kOtherProgram = 1;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 800));

class X11DesktopMode : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", dir.path().string());
    platform::set_current(nullptr);
    ASSERT_EQ(platform::current()->name(), "x11");
    captures = dir.path() / "captures";
    set_capture_directory(captures.string());
    set_screenshot_mode("focused");
    set_click_marker_enabled(true);
    console.clear();
  }
  size_t saved() const { return console.lines_starting("[SCREENSHOT] Saved: ").size(); }
  // For predicates of wait_until, which runs them with the capture's lock held.
  static size_t count(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  size_t png_files() const {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(captures)) n += e.path().extension() == ".png";
    return n;
  }
  std::optional<platform::WindowHandle> foreground() {
    return platform::current()->get_foreground_window();
  }
  void click_in(const TestWindow& w, int offset = 0) {
    int x = 0, y = 0;
    clickory::testing::client_centre(w.id(), x, y);
    clickory::testing::click_at(x + offset, y + offset);
  }
  // The listeners may still be getting ready when a session reports its start: clicks
  // (each somewhere else, so none is a duplicate) until one is logged.
  bool click_until_logged(const TestWindow& w) {
    const size_t before = console.lines_starting("[MOUSE]").size();
    for (int attempt = 0; attempt < 20; ++attempt) {
      click_in(w, attempt * 8);
      if (console.wait_until([&](auto& l) { return count(l, "[MOUSE]") > before; },
                             std::chrono::milliseconds(1000)))
        return true;
    }
    return false;
  }

  clickory::testing::TempDir dir;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  fs::path captures;
  clickory::testing::ConsoleCapture console{true};
  ChooserDriver driver;
};

TEST_F(X11DesktopMode, SameTitleChoosesTheHigherWindowAndBringsItToFront) {
  TestWindow lower({.title = "Twin", .x = 50, .y = 50, .pid = kOtherProgram});
  TestWindow higher(
      {.title = "Twin", .x = 300, .y = 200, .colour = 0xcc3333, .pid = kOtherProgram});
  TestWindow other(
      {.title = "Other", .x = 600, .y = 300, .colour = 0x33cc33, .pid = kOtherProgram});
  auto listed = list_open_windows();
  auto twin_at = [&](unsigned long id) {
    return std::find(listed.begin(), listed.end(),
                     std::make_pair(platform::WindowHandle(id), std::string("Twin"))) -
           listed.begin();
  };
  ASSERT_LT(twin_at(higher.id()), twin_at(lower.id()));

  auto answer = std::async(std::launch::async, [] { return select_window_gui(); });
  driver.choose(driver.wait_for_chooser(), "Twin");
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), platform::WindowHandle(higher.id()));
  EXPECT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(higher.id()); }));
  EXPECT_TRUE(console.contains("[INFO] Successfully brought 'Twin' to front."));
}

TEST_F(X11DesktopMode, MinimisedWindowIsRestoredAndBecomesTheForegroundWindow) {
  TestWindow target({.title = "Minimised target", .pid = kOtherProgram});
  TestWindow cover({.title = "Cover", .colour = 0x999999, .pid = kOtherProgram});
  target.minimise();
  auto on_desktop = [&] {
    auto r = platform::current()->get_window_rect(target.id());
    return r && r->left >= 0;
  };
  ASSERT_TRUE(eventually([&] { return !on_desktop(); }));
  // Like a minimised window on Windows it is still offered by the chooser.
  auto listed = list_open_windows();
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                          [&](auto& entry) { return entry.first == target.id(); }));
  console.clear();
  bring_window_to_front(target.id());
  EXPECT_TRUE(eventually(on_desktop));
  EXPECT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(target.id()); }));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[INFO] Successfully brought 'Minimised target' to front."}));
}

TEST_F(X11DesktopMode, VanishedWindowIsWarnedAboutAndNotBroughtUp) {
  TestWindow gone({.title = "Gone soon", .pid = kOtherProgram});
  auto id = gone.id();
  gone.close();
  bring_window_to_front(id);
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[WARN] Could not bring window to front: ", 0), 0u) << lines[0];
}

TEST_F(X11DesktopMode, ClicksInTheChosenWindowGiveShotsUntilTheNextSessionTakesOver) {
  TestWindow first(
      {.title = "First [window] {1}", .x = 40, .y = 60, .colour = 0x2255aa, .pid = kOtherProgram});
  TestWindow second(
      {.title = "Second $window", .x = 620, .y = 300, .colour = 0xaa5522, .pid = kOtherProgram});

  Session session1;
  driver.choose(driver.wait_for_chooser(), "First [window] {1}");
  ASSERT_TRUE(console.wait_for_line("[INFO] Starting global input listeners."));
  ASSERT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(first.id()); }));
  EXPECT_TRUE(console.contains("[INFO] Monitoring window: 'First [window] {1}' (" +
                               std::to_string(first.id()) + ")"));

  ASSERT_TRUE(click_until_logged(first));
  const size_t first_presses = console.lines_starting("[MOUSE]").size();
  ASSERT_TRUE(console.wait_until(
      [&](auto& l) { return count(l, "[SCREENSHOT] Saved: ") == first_presses; }));
  EXPECT_EQ(console.lines_starting("[HOOK] Mouse click at (").size(), first_presses);
  EXPECT_EQ(png_files(), first_presses);

  // A second session for the other window.
  Session session2;
  driver.choose(driver.wait_for_chooser(), "Second $window");
  ASSERT_TRUE(console.wait_until(
      [&](auto& l) { return count(l, "[INFO] Starting global input listeners.") == 2; }));
  EXPECT_TRUE(session1.ended());
  EXPECT_FALSE(session2.ended(std::chrono::milliseconds(0)));

  // Presses in the first window no longer give shots; presses in the second do. A press
  // is judged by the foreground window at the moment of the press, so each window is
  // brought up before it is clicked; presses reach the listeners in order, so once the
  // last press in the second window is logged the one in the first has been seen.
  console.clear();
  ASSERT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(second.id()); }));
  ASSERT_TRUE(click_until_logged(second));  // the second session listens from here on
  bring_window_to_front(first.id());
  ASSERT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(first.id()); }));
  click_in(first);
  bring_window_to_front(second.id());
  ASSERT_TRUE(eventually([&] { return foreground() == platform::WindowHandle(second.id()); }));
  ASSERT_TRUE(click_until_logged(second));
  const size_t second_presses = console.lines_starting("[MOUSE]").size();
  ASSERT_TRUE(console.wait_until(
      [&](auto& l) { return count(l, "[SCREENSHOT] Saved: ") == second_presses; }));
  EXPECT_EQ(console.lines_starting("[SCREENSHOT] Mode: "),
            std::vector<std::string>(second_presses, "[SCREENSHOT] Mode: focused, hwnd: " +
                                                         std::to_string(second.id())));
  EXPECT_EQ(png_files(), first_presses + second_presses);
}

TEST_F(X11DesktopMode, AnOpenChooserIsNotOfferedByTheNextOne) {
  TestWindow editor({.title = "Editor", .pid = kOtherProgram});
  auto answer = std::async(std::launch::async, [] { return select_window_gui(); });
  auto w = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"winfo", "viewable", w.window}) == "1"; }));
  auto titles = [] {
    std::vector<std::string> listed;
    for (auto& [hwnd, title] : list_open_windows()) listed.push_back(title);
    return listed;
  };
  EXPECT_TRUE(eventually([&] {
    auto listed = titles();
    return std::find(listed.begin(), listed.end(), "Select Target Window") == listed.end();
  })) << "the open chooser is this program's window";
  auto listed = titles();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Editor"), listed.end());
  driver.close(w);
  EXPECT_EQ(answer.get(), std::nullopt);
}

TEST_F(X11DesktopMode, ChooserScreenshot) {
  TestWindow a({.title = "Report draft - Editor",
                .x = 30,
                .y = 30,
                .width = 500,
                .height = 350,
                .pid = kOtherProgram});
  TestWindow b({.title = "Terminal",
                .x = 560,
                .y = 80,
                .width = 500,
                .height = 350,
                .colour = 0x225522,
                .pid = kOtherProgram});
  auto answer = std::async(std::launch::async, [] { return select_window_gui(); });
  auto w = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"winfo", "viewable", w.window}) == "1"; }));
  driver.tk({"update"});
  auto vs = platform::current()->get_virtual_screen();
  auto grabber = platform::current()->open_screen_grabber();
  RgbImage shot = grabber->grab(vs.x, vs.y, vs.width, vs.height);
  fs::path out = dir.path() / "chooser.png";
  imaging::write_png(shot, out);
  if (const char* keep = std::getenv("CLICKORY_KEEP_SHOTS"))
    fs::copy_file(out, fs::path(keep) / "chooser.png", fs::copy_options::overwrite_existing);
  EXPECT_GT(fs::file_size(out), 0u);
  driver.close(w);
  EXPECT_EQ(answer.get(), std::nullopt);
}

}  // namespace
}  // namespace clickory::tracker
