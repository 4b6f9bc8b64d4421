#include <gtest/gtest.h>

#include <thread>

#include "fake_capture_fixture.h"
#include "support/eventually.h"
#include "tracker/action_hook.h"
#include "tracker/foreground_monitor.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

using platform::MouseEvent;

class ActionHookTest : public clickory::testing::FakeCaptureTest {
 protected:
  void SetUp() override {
    FakeCaptureTest::SetUp();
    // Below the target at first; raised over it, it takes the presses there.
    cover = fake->add_window({.title = "Cover", .rect = {0, 0, 250, 150}});
    target = fake->add_window({.title = "Target", .rect = {10, 10, 210, 110}});
    other = fake->add_window({.title = "Other", .rect = {300, 300, 400, 400}});
    // Open menus: one of the target's program over its lower edge, one of another program.
    menu = fake->add_window({.title = "", .rect = {100, 90, 180, 200}, .popup_of = target});
    other_menu = fake->add_window({.title = "", .rect = {300, 400, 380, 500}, .popup_of = other});
    fake->set_foreground(target);
  }
  // Presses without threads: the hook's own handler, shots delayed by the manual clock.
  void press(ActionHook& hook, double at, int x, int y, std::string button = "Button.left") {
    manual_clock->set(start + std::chrono::duration_cast<WallTime::duration>(
                                  std::chrono::duration<double>(at)));
    hook.handle_mouse_click(x, y, button, true);
  }
  size_t wait_for_saved(size_t n) {
    console->wait_until([&](auto& lines) {
      return std::count_if(lines.begin(), lines.end(), [](auto& l) {
               return l.rfind("[SCREENSHOT] Saved: ", 0) == 0 || l.rfind("[SCREENSHOT ERROR]", 0) == 0;
             }) >= static_cast<long>(n);
    });
    return console->lines_starting("[SCREENSHOT] Saved: ").size();
  }
  size_t mouse_lines() const { return console->lines_starting("[MOUSE] ").size(); }

  platform::WindowHandle cover = 0, target = 0, other = 0, menu = 0, other_menu = 0;
  WallTime start = std::chrono::system_clock::now() + std::chrono::hours(1);
};

struct Press {
  double at;
  int x, y;
  bool in_target;
};
struct DuplicateCase {
  const char* name;
  std::vector<Press> presses;
  size_t accepted;
};

class DuplicatePresses : public ActionHookTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicatePresses, AcceptOnlyPressesAwayFromTheLastOneNotDropped) {
  ActionHook hook(target);
  hook.screenshot_delay = 0;
  set_screenshot_mode("none");
  for (const Press& p : GetParam().presses) {
    fake->raise_window(p.in_target ? target : cover);
    press(hook, p.at, p.x, p.y);
  }
  EXPECT_EQ(mouse_lines(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DuplicatePresses,
    ::testing::Values(
        DuplicateCase{"DoubleClick", {{0, 50, 50, true}, {0.2, 53, 47, true}}, 1},
        DuplicateCase{"FarApart", {{0, 50, 50, true}, {0.3, 60, 50, true}}, 2},
        DuplicateCase{"SixPixelsIsStillTheSameSpot", {{0, 50, 50, true}, {0.1, 56, 44, true}}, 1},
        DuplicateCase{"AfterTheWindow", {{0, 50, 50, true}, {0.4, 50, 50, true}}, 2},
        DuplicateCase{"CountedFromLastAccepted",
                      {{0, 50, 50, true}, {0.3, 50, 50, true}, {0.5, 50, 50, true}}, 2},
        DuplicateCase{"OutsidePressUpdatesState", {{0, 50, 50, false}, {0.2, 51, 51, true}}, 0},
        DuplicateCase{"OutsideOnly", {{0, 50, 50, false}, {1, 80, 80, false}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LandingCase {
  const char* name;
  const char* foreground;  // "target", "other" or "none"
  const char* on_top;      // the window raised last
  int x, y;
  bool accepted;
};

class PressLanding : public ActionHookTest, public ::testing::WithParamInterface<LandingCase> {};

// A press counts where it lands: the focus at the press does not matter, except in a menu,
// which stands for the window that has the focus.
TEST_P(PressLanding, CountsWhenTheTopLevelWindowUnderThePressIsTheTargetOrItsOpenMenu) {
  const LandingCase& c = GetParam();
  auto named = [&](std::string name) -> std::optional<platform::WindowHandle> {
    if (name == "target") return target;
    if (name == "other") return other;
    if (name == "cover") return cover;
    if (name == "menu") return menu;
    return std::nullopt;
  };
  fake->set_foreground(named(c.foreground));
  fake->raise_window(*named(c.on_top));
  ActionHook hook(target);
  hook.screenshot_delay = 0;
  set_screenshot_mode("none");
  press(hook, 0, c.x, c.y);
  EXPECT_EQ(mouse_lines(), c.accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PressLanding,
    ::testing::Values(
        LandingCase{"FirstPressBackIntoTheTarget", "other", "target", 50, 50, true},
        LandingCase{"InTheTargetsFrameWithNoFocusAnywhere", "none", "target", 11, 11, true},
        LandingCase{"OnAWindowThatNeverTakesTheFocus", "target", "target", 350, 350, false},
        LandingCase{"OnAWindowStackedAboveTheTarget", "target", "cover", 50, 50, false},
        LandingCase{"OnTheBareDesktop", "target", "target", 1000, 800, false},
        LandingCase{"OnTheTargetsOpenMenu", "target", "menu", 150, 150, true},
        LandingCase{"OnTheTargetsMenuWhileAnotherWindowHasTheFocus", "other", "menu", 150, 150, false},
        LandingCase{"OnAnotherProgramsMenu", "other", "other", 350, 450, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionHookTest, FailedWindowAtPointQueryWarnsAndCountsAsOutside) {
  fake->set_window_at_fails(true);
  ActionHook hook(target);
  press(hook, 0, 50, 50);
  EXPECT_EQ(console->lines(), std::vector<std::string>{
                                  "[WARN] Could not get window at (50, 50): window at point query failed"});
}

TEST_F(ActionHookTest, ReleasesAreIgnored) {
  ActionHook hook(target);
  hook.handle_mouse_click(50, 50, "Button.left", false);
  EXPECT_EQ(mouse_lines(), 0u);
  EXPECT_EQ(hook.last_click_time, 0.0);
}

TEST_F(ActionHookTest, EveryButtonLeadsToAShotOneSecondLater) {
  std::vector<std::string> told;
  ActionHook hook(target, [&](int x, int y, const std::string& b) {
    told.push_back(std::to_string(x) + "," + std::to_string(y) + " " + b);
  });
  // One press at a time: shots that share a manual-clock instant would share a file name.
  press(hook, 0, 20, 20, "Button.left");
  ASSERT_EQ(wait_for_saved(1), 1u);
  press(hook, 5, 60, 60, "Button.right");
  ASSERT_EQ(wait_for_saved(2), 2u);
  press(hook, 10, 100, 60, "Button.middle");
  EXPECT_EQ(wait_for_saved(3), 3u);
  EXPECT_EQ(shots().size(), 3u);
  EXPECT_EQ(told, (std::vector<std::string>{"20,20 Button.left", "60,60 Button.right",
                                            "100,60 Button.middle"}));
  EXPECT_EQ(console->lines_starting("[MOUSE] ")[1], "[MOUSE] Click at (60, 60) with Button.right");
}

TEST_F(ActionHookTest, ShotWaitsTheDelayBeforeGrabbing) {
  auto real_start = manual_clock->now();
  delayed_screenshot(20, 20, target, "focused", 1.0);
  EXPECT_GE(manual_clock->now() - real_start, std::chrono::seconds(1));
  EXPECT_EQ(shots().size(), 1u);
}

TEST_F(ActionHookTest, ModeAtThePressChoosesTheCallAndModeAtTheShotTheCapture) {
  // "always" at the press, "focused" at the shot: the shot has no window.
  set_screenshot_mode("focused");
  delayed_screenshot(20, 20, target, "always", 0);
  EXPECT_TRUE(console->contains("[SCREENSHOT ERROR] Focused mode requires hwnd, but got None!"));
  // "focused" at the press, "always" at the shot: the whole desktop.
  set_screenshot_mode("always");
  delayed_screenshot(20, 20, target, "focused", 0);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_TRUE(console->contains("[SCREENSHOT] Capturing entire virtual desktop"));
  // "none" at the press: nothing at all.
  console->clear();
  delayed_screenshot(20, 20, target, "none", 0);
  EXPECT_TRUE(console->lines().empty());
}

TEST_F(ActionHookTest, NoneModeLogsPressesWithoutFiles) {
  set_screenshot_mode("none");
  ActionHook hook(target);
  hook.screenshot_delay = 0;
  press(hook, 0, 20, 20);
  console->wait_for_line("[SCREENSHOT] Mode: none, hwnd: None", std::chrono::seconds(2), true);
  EXPECT_EQ(mouse_lines(), 1u);
  EXPECT_TRUE(shots().empty());
}

TEST_F(ActionHookTest, KeysAreLoggedOnlyInTheTargetWithCharactersHidden) {
  std::vector<std::string> told;
  ActionHook hook(target, nullptr, [&](const std::string& k) { told.push_back(k); });
  hook.handle_key_press({"a", "Key.a"});
  hook.handle_key_press({"\xc3\xa9", "Key.eacute"});
  hook.handle_key_press({" ", "Key.space"});
  hook.handle_key_press({"", "Key.enter"});
  hook.handle_key_press({"", "Key.tab"});
  fake->set_foreground(other);
  hook.handle_key_press({"b", "Key.b"});
  EXPECT_EQ(console->lines(), (std::vector<std::string>{
                                  "[KEYBOARD] Key pressed: *", "[KEYBOARD] Key pressed: *",
                                  "[KEYBOARD] Key pressed: *", "[KEYBOARD] Key pressed: Key.enter",
                                  "[KEYBOARD] Key pressed: Key.tab"}));
  EXPECT_EQ(told, (std::vector<std::string>{"*", "*", "*", "Key.enter", "Key.tab"}));
}

TEST_F(ActionHookTest, FailedFocusQueryWarnsAndCountsAsOutOfFocus) {
  fake->set_foreground_fails(true);
  EXPECT_FALSE(is_window_in_focus(target));
  EXPECT_EQ(console->lines(), std::vector<std::string>{
                                  "[WARN] Could not get foreground window: foreground window query failed"});
}

TEST_F(ActionHookTest, StartedHookTakesShotsAndTheNextHookEndsIt) {
  ActionHook first(target);
  std::thread first_thread([&] { first.start(); });
  ASSERT_TRUE(console->wait_for_line("[INFO] Starting global input listeners."));
  // Wait until the listener is registered with the fake before pressing.
  ASSERT_TRUE(clickory::testing::eventually([&] { return fake->running_mouse_listeners() == 1; }));
  fake->send_mouse(MouseEvent{50, 50, "Button.left", true});
  EXPECT_EQ(wait_for_saved(1), 1u);

  ActionHook second(other);
  std::thread second_thread([&] { second.start(); });
  first_thread.join();  // the first session ends once the second has started
  ASSERT_TRUE(clickory::testing::eventually([&] { return fake->running_mouse_listeners() == 1; }));
  fake->send_mouse(MouseEvent{60, 60, "Button.left", true});  // lands in the first target
  EXPECT_EQ(mouse_lines(), 1u);

  second.stop();
  second_thread.join();
  EXPECT_EQ(fake->running_mouse_listeners(), 0);
}

}  // namespace
}  // namespace clickory::tracker
