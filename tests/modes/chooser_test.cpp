// The window chooser on a private display, over the fake platform's windows: its look,
// which window a choice picks, the order of the selection handler, and what a session
// does with the choice.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "chooser_fixture.h"
#include "common/clock.h"
#include "modes/desktop_mode.h"
#include "platform/fake/fake_platform.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tk/tk_thread.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

using clickory::testing::ChooserDriver;
using clickory::testing::eventually;
using clickory::testing::Session;
using platform::FakePlatform;
using platform::WindowHandle;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 800));

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", dir.path().string());
    fake = std::make_shared<FakePlatform>();
    platform::set_current(fake);
    set_capture_directory((dir.path() / "captures").string());
    set_screenshot_mode("none");
    console.clear();
  }
  void TearDown() override {
    platform::set_current(nullptr);
    set_clock(nullptr);
  }
  std::future<std::optional<WindowHandle>> open_chooser() {
    return std::async(std::launch::async, [] { return select_window_gui(); });
  }
  std::optional<WindowHandle> answer(std::future<std::optional<WindowHandle>>& f) {
    if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the chooser gave no answer";
      return std::nullopt;
    }
    return f.get();
  }
  std::vector<std::string> info_lines() const { return console.lines_starting("[INFO] "); }

  clickory::testing::TempDir dir;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  std::shared_ptr<FakePlatform> fake;
  clickory::testing::ConsoleCapture console;
  ChooserDriver driver;
};

TEST_F(ChooserTest, LooksAsDescribed) {
  fake->add_window({.title = "Bottom window"});
  fake->add_window({.title = "Top window"});
  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"winfo", "ismapped", w.window}) == "1"; }));
  EXPECT_EQ(driver.tk({"wm", "title", w.window}), "Select Target Window");
  EXPECT_EQ(driver.tk({"wm", "resizable", w.window}), "0 0");
  EXPECT_TRUE(eventually([&] {
    return driver.tk({"winfo", "width", w.window}) == "400" &&
           driver.tk({"winfo", "height", w.window}) == "150";
  })) << driver.tk({"winfo", "geometry", w.window});

  EXPECT_EQ(driver.tk({w.label, "cget", "-text"}), "Choose a window to monitor:");
  EXPECT_EQ(driver.tk({"lindex", driver.tk({w.label, "cget", "-font"}), 0}), "Arial");
  EXPECT_EQ(driver.tk({"font", "actual", driver.tk({w.label, "cget", "-font"}), "-size"}), "12");

  EXPECT_EQ(driver.tk({"winfo", "class", w.combo}), "TCombobox");
  EXPECT_EQ(driver.tk({w.combo, "cget", "-width"}), "50");
  EXPECT_EQ(driver.tk({w.combo, "cget", "-values"}), "{Top window} {Bottom window}");
  EXPECT_EQ(driver.tk({w.combo, "get"}), "Top window");
  EXPECT_EQ(driver.tk({w.combo, "cget", "-state"}), "normal");  // typing allowed

  EXPECT_EQ(driver.tk({"winfo", "class", w.button}), "Button");
  EXPECT_EQ(driver.tk({w.button, "cget", "-text"}), "Start Monitoring");

  // One below the other, centred, with the described space around each.
  EXPECT_EQ(driver.tk({"pack", "slaves", w.window}), w.label + " " + w.combo + " " + w.button);
  const std::vector<std::pair<std::string, std::string>> pady = {
      {w.label, "10"}, {w.combo, "5"}, {w.button, "10"}};
  for (const auto& [widget, space] : pady) {
    SCOPED_TRACE(widget);
    EXPECT_EQ(driver.tk({"dict", "get", driver.tk({"pack", "info", widget}), "-pady"}), space);
    EXPECT_EQ(driver.tk({"dict", "get", driver.tk({"pack", "info", widget}), "-side"}), "top");
    EXPECT_EQ(driver.tk({"dict", "get", driver.tk({"pack", "info", widget}), "-anchor"}), "center");
  }
  driver.close(w);
  EXPECT_EQ(answer(answer_f), std::nullopt);
}

TEST_F(ChooserTest, KeysGoToTheListFromTheStart) {
  fake->add_window({.title = "Bottom window"});
  fake->add_window({.title = "Top window"});
  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  EXPECT_TRUE(eventually([&] { return driver.tk({"focus"}) == w.combo; }))
      << "focus: '" << driver.tk({"focus"}) << "'";
  const std::string popdown = driver.tk({"ttk::combobox::PopdownWindow", w.combo});
  clickory::testing::press_key("Down");
  EXPECT_TRUE(eventually([&] {
    return driver.tk({"winfo", "ismapped", popdown}) == "1";
  })) << "Down opens the list";
  // The list takes the keys once it has the focus.
  ASSERT_TRUE(eventually([&] { return driver.tk({"focus"}) == popdown + ".f.l"; }))
      << "focus: '" << driver.tk({"focus"}) << "'";
  clickory::testing::press_key("Down");
  clickory::testing::press_key("Return");
  EXPECT_TRUE(eventually([&] { return driver.tk({w.combo, "get"}) == "Bottom window"; }));
  driver.close(w);
  EXPECT_EQ(answer(answer_f), std::nullopt);
}

TEST_F(ChooserTest, TypingReplacesThePreselectedTitle) {
  fake->add_window({.title = "Editor"});
  auto wanted = fake->add_window({.title = "x"});
  fake->add_window({.title = "Top window"});
  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"focus"}) == w.combo; }));
  clickory::testing::press_key("x");
  EXPECT_TRUE(eventually([&] {
    return driver.tk({w.combo, "get"}) == "x";
  })) << "'"
      << driver.tk({w.combo, "get"}) << "'";
  driver.press_start(w);
  EXPECT_EQ(answer(answer_f), wanted);
}

TEST_F(ChooserTest, ReturnStartsMonitoringAndEscapeCloses) {
  auto wanted = fake->add_window({.title = "x"});
  fake->add_window({.title = "Top window"});
  auto escaped = open_chooser();
  auto first = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"focus"}) == first.combo; }));
  clickory::testing::press_key("Escape");
  EXPECT_EQ(answer(escaped), std::nullopt);
  EXPECT_FALSE(driver.exists(first));

  auto returned = open_chooser();
  auto second = driver.wait_for_chooser();
  ASSERT_TRUE(eventually([&] { return driver.tk({"focus"}) == second.combo; }));
  clickory::testing::press_key("x");
  ASSERT_TRUE(eventually([&] { return driver.tk({second.combo, "get"}) == "x"; }));
  clickory::testing::press_key("Return");
  EXPECT_EQ(answer(returned), wanted);
}

TEST_F(ChooserTest, SameTitleChoosesTheTopmostAtListingTime) {
  fake->add_window({.title = "Editor"});
  auto higher = fake->add_window({.title = "Editor"});
  fake->add_window({.title = "Terminal"});
  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  driver.choose(w, "Editor");
  EXPECT_EQ(answer(answer_f), higher);
  EXPECT_EQ(fake->get_foreground_window(), higher);
  EXPECT_TRUE(console.contains("[INFO] Successfully brought 'Editor' to front."));
}

TEST_F(ChooserTest, PreselectedFirstTitleIsChosenAsItStands) {
  auto top = fake->add_window({.title = "  spaced title  "});
  fake->add_window({.title = "   "});
  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  EXPECT_EQ(driver.tk({w.combo, "cget", "-values"}), "{  spaced title  }");
  driver.press_start(w);
  EXPECT_EQ(answer(answer_f), top);
}

TEST_F(ChooserTest, TitlesWithTclMetacharactersAreShownAndMatchedLiterally) {
  const std::vector<std::string> titles = {"[exit]", "{", "$x", "\\", "a}b{c [set ::y 1]"};
  std::vector<WindowHandle> handles;
  for (const auto& t : titles) handles.push_back(fake->add_window({.title = t}));
  for (size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(titles[i]);
    auto answer_f = open_chooser();
    auto w = driver.wait_for_chooser();
    EXPECT_EQ(driver.tk({"llength", driver.tk({w.combo, "cget", "-values"})}),
              std::to_string(titles.size()));
    EXPECT_EQ(driver.tk({"lindex", driver.tk({w.combo, "cget", "-values"}),
                         static_cast<int>(titles.size() - 1 - i)}),
              titles[i]);
    driver.choose(w, titles[i]);
    EXPECT_EQ(answer(answer_f), handles[i]);
  }
  EXPECT_EQ(
      tk::run_on_tk_thread([](tk::Interpreter& t) { return t.find_var("y").value_or("unset"); }),
      "unset");
}

TEST_F(ChooserTest, TypedTitleMatchingNothingEndsTheSession) {
  fake->add_window({.title = "Editor"});
  Session session;
  auto w = driver.wait_for_chooser();
  driver.choose(w, "Edit");
  ASSERT_TRUE(session.ended());
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[INFO] No window selected."}));
  EXPECT_FALSE(driver.exists(w));
}

TEST_F(ChooserTest, ClosingTheChooserGivesNoChoice) {
  fake->add_window({.title = "Editor"});
  Session session;
  auto w = driver.wait_for_chooser();
  // Nothing overrides the title-bar close: Tk's default for it is destroying the window.
  EXPECT_EQ(driver.tk({"wm", "protocol", w.window, "WM_DELETE_WINDOW"}), "");
  driver.close(w);
  ASSERT_TRUE(session.ended());
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[INFO] No window selected."}));
  EXPECT_EQ(fake->get_foreground_window(), std::nullopt);
}

// Records, at the moment of activation, what the chooser looked like and how much time
// had passed since the button was pressed.
class WatchingPlatform : public FakePlatform {
 public:
  void activate_window(WindowHandle hwnd) override {
    // Runs on the Tk thread, inside the selection handler.
    seen_exists = tk::run_on_tk_thread([&](tk::Interpreter& t) {
      return t.call({"winfo", "exists", window});
    });
    seen_mapped = tk::run_on_tk_thread([&](tk::Interpreter& t) {
      return t.call({"winfo", "ismapped", window});
    });
    seen_at = clock()->now();
    FakePlatform::activate_window(hwnd);
  }
  std::string window;
  std::string seen_exists, seen_mapped;
  WallTime seen_at;
};

TEST_F(ChooserTest, SelectionHidesWaitsThenActivatesThenDestroys) {
  auto watching = std::make_shared<WatchingPlatform>();
  platform::set_current(watching);
  auto target = watching->add_window({.title = "Target"});
  auto manual = std::make_shared<ManualClock>(WallTime{} + std::chrono::hours(1000));
  set_clock(manual);
  const WallTime pressed = manual->now();

  auto answer_f = open_chooser();
  auto w = driver.wait_for_chooser();
  watching->window = w.window;
  driver.press_start(w);
  EXPECT_EQ(answer(answer_f), target);
  EXPECT_EQ(watching->seen_exists, "1");
  EXPECT_EQ(watching->seen_mapped, "0");
  EXPECT_EQ(
      std::chrono::duration_cast<std::chrono::milliseconds>(watching->seen_at - pressed).count(),
      200);
  // Nothing of the chooser remains.
  EXPECT_FALSE(driver.exists(w));
  EXPECT_EQ(driver.tk({"winfo", "children", "."}).find(w.window), std::string::npos);
}

TEST_F(ChooserTest, RefusedActivationWarnsAndTheSessionStartsAnyway) {
  auto target = fake->add_window({.title = "Target"});
  fake->set_activate_refused(true);
  Session session;
  driver.choose(driver.wait_for_chooser(), "Target");
  ASSERT_TRUE(console.wait_for_line("[INFO] Starting global input listeners."));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{
                "[WARN] Could not bring window to front: the window manager refused the activation",
                "[INFO] Monitoring window: 'Target' (" + std::to_string(target) + ")",
                "[INFO] Starting global input listeners."}));
  EXPECT_FALSE(session.ended(std::chrono::milliseconds(0)));
}

TEST_F(ChooserTest, WindowClosedWhileChoosingIsStillFollowed) {
  auto target = fake->add_window({.title = "Short-lived"});
  Session session;
  auto w = driver.wait_for_chooser();
  fake->remove_window(target);
  driver.choose(w, "Short-lived");
  ASSERT_TRUE(console.wait_for_line("[INFO] Starting global input listeners."));
  EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                 "[WARN] Could not bring window to front: invalid window handle " +
                                     std::to_string(target),
                                 "[INFO] Monitoring window: '' (" + std::to_string(target) + ")",
                                 "[INFO] Starting global input listeners."}));
}

TEST_F(ChooserTest, SessionLogsPressesAndKeysInTheChosenWindow) {
  auto target = fake->add_window({.title = "Target"});
  Session session;
  driver.choose(driver.wait_for_chooser(), "Target");
  ASSERT_TRUE(console.wait_for_line("[INFO] Starting global input listeners."));
  ASSERT_TRUE(eventually([&] { return fake->running_mouse_listeners() == 1; }));
  ASSERT_EQ(fake->get_foreground_window(), target);
  fake->send_mouse({.x = 12, .y = 34, .button = "Button.right", .pressed = true});
  fake->send_key({.character = "a", .name = "a"});
  ASSERT_TRUE(console.wait_for_line("[HOOK] Key press: *"));
  auto lines = console.lines();
  std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"[MOUSE] Click at (12, 34) with Button.right",
                                            "[HOOK] Mouse click at (12, 34) with Button.right",
                                            "[KEYBOARD] Key pressed: *", "[HOOK] Key press: *"}));
}

TEST_F(ChooserTest, TwoChoosersOpenAtOnceAnswerIndependently) {
  auto a = fake->add_window({.title = "A"});
  auto b = fake->add_window({.title = "B"});
  auto first = open_chooser();
  auto w1 = driver.wait_for_chooser();
  auto second = open_chooser();
  auto w2 = driver.wait_for_chooser();
  driver.choose(w2, "B");
  EXPECT_EQ(answer(second), b);
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  driver.choose(w1, "A");
  EXPECT_EQ(answer(first), a);
}

TEST_F(ChooserTest, MainWindowLoopKeepsRunningWhileTheChooserIsOpen) {
  fake->add_window({.title = "Editor"});
  tk::Interpreter main_window;  // as the classic front end holds it on its thread
  std::atomic<int> ticks = 0;
  std::atomic<int> ticks_at_open = -1;
  main_window.create_command("tick", [&](const tk::Args&) {
    ++ticks;
    main_window.call({"after", "5", "tick"});
    return std::string();
  });
  main_window.call({"after", "5", "tick"});
  auto answer_f = open_chooser();
  std::thread user([&] {
    auto w = driver.wait_for_chooser();
    ticks_at_open = ticks.load();
    // The user takes a moment: the main window goes on ticking meanwhile.
    eventually([&] { return ticks >= ticks_at_open + 20; });
    EXPECT_TRUE(driver.exists(w));
    driver.choose(w, "Editor");
  });
  while (answer_f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    if (!main_window.do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  user.join();
  EXPECT_TRUE(answer_f.get().has_value());
  EXPECT_GE(ticks - ticks_at_open, 20);
}

}  // namespace
}  // namespace clickory::tracker
