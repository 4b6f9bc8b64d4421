// A recording from the classic main window on the private desktop, as a user makes one:
// Start Desktop Mode, the chooser, presses in the followed window, the recording line, Stop
// Desktop Mode, presses that no longer count, and a second start.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../modes/chooser_fixture.h"
#include "gui/launcher.h"
#include "imaging/png_file.h"
#include "modes/desktop_mode.h"
#include "platform/platform.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tracker/screenshot.h"
#include "util/message_boxes.h"

namespace clickory::gui {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ChooserDriver;
using clickory::testing::ConsoleCapture;
using clickory::testing::TestWindow;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 1024));

constexpr long kOtherProgram = 1;  // the followed window belongs to another program
const std::string kDot = " \xC2\xB7 ";

class ClassicRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", dir.path().string());
    platform::set_current(nullptr);
    tracker::set_screenshot_mode("focused");
    util::set_message_box_handler([](util::BoxKind, const std::string&, const std::string&) {});
    target =
        std::make_unique<TestWindow>(clickory::testing::WindowSpec{.title = "Untitled - Notepad",
                                                                   .x = 10,
                                                                   .y = 10,
                                                                   .width = 260,
                                                                   .height = 300,
                                                                   .pid = kOtherProgram});
    other = std::make_unique<TestWindow>(clickory::testing::WindowSpec{.title = "Other program",
                                                                       .x = 10,
                                                                       .y = 600,
                                                                       .width = 260,
                                                                       .height = 200,
                                                                       .colour = 0x228833,
                                                                       .pid = kOtherProgram});
    tk = std::make_unique<tk::Interpreter>();
    w = build_main_window(*tk, default_services());
    tk->call({"wm", "geometry", ".", "+300+100"});
    tk->set_var("::clickory_capture_dir", captures.string());
    ASSERT_TRUE(pump_until([&] { return tk->call({"winfo", "viewable", "."}) == "1"; }));
    // The user worked in the editor, then turned to Clickory.
    platform::current()->activate_window(target->id());
    ASSERT_TRUE(
        pump_until([&] { return platform::current()->get_foreground_window() == target->id(); }));
    tk->call({"wm", "deiconify", "."});
    tk->call({"raise", "."});
  }

  void TearDown() override {
    modes::stop_desktop_mode();
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    tk.reset();
    util::set_message_box_handler(nullptr);
  }

  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!tk->do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::string line() { return tk->call({w.recording_label, "cget", "-text"}); }
  bool line_shown() { return tk->call({"winfo", "manager", w.recording_label}) == "pack"; }
  size_t shots() {
    if (!fs::exists(captures)) return 0;
    size_t n = 0;
    for (auto& e : fs::directory_iterator(captures)) n += e.path().extension() == ".png";
    return n;
  }

  // Chooses the editor in the chooser that Start Desktop Mode opens.
  void start_recording() {
    tk->call({w.action_buttons[0], "invoke"});
    auto chooser = driver.wait_for_chooser();
    ASSERT_EQ(driver.tk({chooser.combo, "get"}), "Untitled - Notepad")
        << "the window worked in before";
    driver.press_start(chooser);
    ASSERT_TRUE(pump_until([&] {
      return line() == "Recording 'Untitled - Notepad'" + kDot + "0 shots";
    })) << line();
  }

  // Presses in the editor (each somewhere else) until `wanted` shots were saved and shown.
  bool press_until_shots(size_t wanted) {
    int x = 0, y = 0;
    clickory::testing::client_centre(target->id(), x, y);
    for (int attempt = 0; attempt < 20; ++attempt) {
      platform::current()->activate_window(target->id());
      clickory::testing::click_at(x - 60 + attempt * 7, y - 60 + attempt * 6);
      const std::string expected = std::to_string(wanted) + (wanted == 1 ? " shot" : " shots");
      if (pump_until([&] { return shots() >= wanted && line().ends_with(expected); },
                     std::chrono::seconds(3)))
        return true;
    }
    return false;
  }

  clickory::testing::TempDir dir;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  fs::path captures = dir.path() / "captures";
  ConsoleCapture console{true};
  ChooserDriver driver;
  std::unique_ptr<TestWindow> target, other;
  std::unique_ptr<tk::Interpreter> tk;
  MainWindow w;
};

TEST_F(ClassicRecording, StartRecordStopAndStartAgain) {
  tk->call({w.action_buttons[0], "invoke"});
  auto chooser = driver.wait_for_chooser();
  // The chooser offers the other programs' windows only, the editor first, over the main window.
  std::string offered = driver.tk({chooser.combo, "cget", "-values"});
  EXPECT_EQ(offered.find("Clickory"), std::string::npos) << offered;
  EXPECT_NE(offered.find("Other program"), std::string::npos) << offered;
  EXPECT_EQ(driver.tk({chooser.combo, "get"}), "Untitled - Notepad");
  ASSERT_TRUE(clickory::testing::wait_for([&] {
    return driver.tk({"winfo", "viewable", chooser.window}) == "1";
  }));
  driver.tk({"update"});
  auto centre = [](auto call, const std::string& win) {
    auto number = [&](const char* what) {
      return std::stoi(call(std::vector<tk::Word>{"winfo", what, win}));
    };
    return std::pair{number("rootx") + number("width") / 2, number("rooty") + number("height") / 2};
  };
  auto [cx, cy] =
      centre([&](const std::vector<tk::Word>& words) { return driver.tk(words); }, chooser.window);
  auto [mx, my] =
      centre([&](const std::vector<tk::Word>& words) { return tk->call(words); }, std::string("."));
  EXPECT_LE(std::abs(cx - mx), 30) << cx << " against " << mx;
  EXPECT_LE(std::abs(cy - my), 40) << cy << " against " << my;
  driver.press_start(chooser);
  ASSERT_TRUE(pump_until([&] {
    return line() == "Recording 'Untitled - Notepad'" + kDot + "0 shots";
  })) << line();
  EXPECT_TRUE(line_shown());
  EXPECT_EQ(tk->call({"wm", "title", "."}),
            "Clickory - \xE2\x97\x8F Recording - Every Step on Record");
  EXPECT_EQ(tk->call({w.action_buttons[0], "cget", "-text"}), "\xE2\x96\xA0  Stop Desktop Mode");

  ASSERT_TRUE(press_until_shots(1));
  ASSERT_TRUE(press_until_shots(2));
  if (const char* keep = std::getenv("CLICKORY_KEEP_SHOTS")) {
    tk->call({"update"});
    int x = std::stoi(tk->call({"winfo", "rootx", "."})),
        y = std::stoi(tk->call({"winfo", "rooty", "."}));
    auto grabber = platform::current()->open_screen_grabber();
    imaging::write_png(grabber->grab(x, y, 950, 750), fs::path(keep) / "recording-classic.png");
  }

  // Stop: the line goes, the title loses its mark, and presses give no shot any more.
  tk->call({w.action_buttons[0], "invoke"});
  EXPECT_FALSE(line_shown());
  EXPECT_EQ(tk->call({"wm", "title", "."}), "Clickory - Every Step on Record");
  EXPECT_EQ(tk->call({w.action_buttons[0], "cget", "-text"}), "  Start Desktop Mode");
  EXPECT_TRUE(
      console.contains("[INFO] Desktop mode stopped after 2 shots of 'Untitled - Notepad'; presses "
                       "from now on give no shot."));
  const size_t before = shots();
  const size_t presses = console.lines_starting("[MOUSE]").size();
  int x = 0, y = 0;
  clickory::testing::client_centre(target->id(), x, y);
  for (int i = 0; i < 3; ++i) {
    platform::current()->activate_window(target->id());
    clickory::testing::click_at(x + i * 20, y);
  }
  // A press would give its shot a second later; none may come.
  EXPECT_FALSE(pump_until([&] { return shots() > before; }, std::chrono::milliseconds(1800)));
  EXPECT_EQ(console.lines_starting("[MOUSE]").size(), presses);
  EXPECT_FALSE(line_shown());

  // Starting again starts a new session with its own count.
  start_recording();
  ASSERT_TRUE(press_until_shots(1));
  EXPECT_EQ(shots(), before + 1);
}

TEST_F(ClassicRecording, ClosingTheChooserLeavesTheRecordingAsItWas) {
  start_recording();
  ASSERT_TRUE(press_until_shots(1));
  const modes::DesktopModeStatus running = modes::desktop_mode_status();
  struct Case {
    const char* name;
    std::function<void(const tracker::ChooserWidgets&)> end;
  };
  const Case cases[] = {
      {"closed", [&](const tracker::ChooserWidgets& c) { driver.close(c); }},
      {"a title that names no window",
       [&](const tracker::ChooserWidgets& c) { driver.choose(c, "No such window"); }},
  };
  for (const Case& c : cases) {
    // A second start, as the chooser opens again while a session records.
    auto request =
        modes::DesktopModeRequest{(dir.path() / "elsewhere").string(), std::nullopt, nullptr};
    std::thread start([request] { modes::start_desktop_mode_for(request); });
    c.end(driver.wait_for_chooser());
    start.join();
    const modes::DesktopModeStatus now = modes::desktop_mode_status();
    EXPECT_TRUE(now.running) << c.name;
    EXPECT_EQ(now.session, running.session) << c.name;
    EXPECT_EQ(now.started_at, running.started_at) << c.name;
    EXPECT_EQ(tracker::get_capture_directory(), captures.string()) << c.name;
  }
  // Its listeners still listen.
  ASSERT_TRUE(press_until_shots(2));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace clickory::gui
