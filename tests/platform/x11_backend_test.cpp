// What only the X11 backend can show: real input details, Composite pictures of covered
// windows, pooled grabs, and a display that is missing or goes away.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "event_log.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"

namespace clickory::testing {
namespace {

using platform::KeyEvent;
using platform::MouseEvent;
using platform::PlatformError;
using platform::Rect;

static auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession());

constexpr auto TIMEOUT = EVENT_TIMEOUT;

bool all_pixels_are(const RgbImage& picture, std::uint32_t colour) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const auto* p = picture.at(x, y);
      if (p[0] != ((colour >> 16) & 0xff) || p[1] != ((colour >> 8) & 0xff) || p[2] != (colour & 0xff))
        return false;
    }
  return true;
}

Rect client_of(const TestWindow& w) {
  int cx = 0, cy = 0;
  client_centre(w.id(), cx, cy);
  return Rect{cx - 1, cy - 1, cx + 1, cy + 1};
}

class X11Backend : public ::testing::Test {
 protected:
  std::shared_ptr<platform::Platform> p = platform::make_native_platform();
};

TEST_F(X11Backend, VirtualScreenIsTheWholeServerScreen) {
  auto vs = p->get_virtual_screen();
  EXPECT_EQ(vs.x, 0);
  EXPECT_EQ(vs.y, 0);
  EXPECT_EQ(vs.width, 1920);
  EXPECT_EQ(vs.height, 1080);
}

TEST_F(X11Backend, WheelStepsAreNotPresses) {
  TestWindow w({.title = "wheel"});
  Rect c = client_of(w);
  EventLog<MouseEvent> log;
  auto listener = p->create_mouse_listener([&](const MouseEvent& e) { log.add(e); });
  listener->start();
  for (unsigned int wheel : {4u, 5u, 6u, 7u}) click_at(c.left, c.top, wheel);
  click_at(c.left, c.top, 1);
  auto events = log.wait_for(2);
  listener->stop();
  listener->wait();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].button, "Button.left");
  EXPECT_TRUE(events[0].pressed);
}

TEST_F(X11Backend, KeysArriveWithCharacterAndName) {
  TestWindow w({.title = "keys"});
  p->activate_window(w.id());
  struct Case {
    const char* keysym;
    bool shift;
    const char* character;
    const char* name;
  } cases[] = {{"a", false, "a", "Key.a"},       {"1", true, "!", "Key.exclam"},
               {"Return", false, "", "Key.enter"}, {"F1", false, "", "Key.f1"},
               {"space", false, " ", "Key.space"}, {"Escape", false, "", "Key.esc"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.keysym);
    EventLog<KeyEvent> log;
    auto listener = p->create_keyboard_listener([&](const KeyEvent& e) {
      if (e.name != "Key.shift") log.add(e);
    });
    listener->start();
    press_key(c.keysym, c.shift);
    auto events = log.wait_for(1);
    listener->stop();
    listener->wait();
    ASSERT_EQ(events.size(), 1u) << "only presses are reported";
    EXPECT_EQ(events[0].character, c.character);
    EXPECT_EQ(events[0].name, c.name);
  }
}

TEST_F(X11Backend, PrintWindowShowsACoveredWindowsOwnPixels) {
  TestWindow below({.title = "below", .x = 200, .y = 200, .width = 300, .height = 200, .colour = 0xcc2020});
  TestWindow above({.title = "above", .x = 150, .y = 150, .width = 500, .height = 400, .colour = 0x2020cc});
  p->activate_window(above.id());
  auto picture = p->print_window(below.id());
  ASSERT_TRUE(picture);
  auto rect = p->get_window_rect(below.id());
  ASSERT_TRUE(rect);
  EXPECT_EQ(picture->width, rect->width());
  EXPECT_EQ(picture->height, rect->height());
  const auto* centre = picture->at(picture->width / 2, picture->height / 2);
  EXPECT_EQ(centre[0], 0xcc);
  EXPECT_EQ(centre[1], 0x20);
  EXPECT_EQ(centre[2], 0x20);
  // The screen itself still shows the covering window there.
  auto grabber = p->open_screen_grabber();
  RgbImage on_screen = grabber->grab(rect->left + rect->width() / 2, rect->top + rect->height() / 2, 1, 1);
  EXPECT_TRUE(all_pixels_are(on_screen, 0x2020cc));
}

TEST_F(X11Backend, MinimisedWindowHasNoPicture) {
  TestWindow w({.title = "iconic"});
  w.minimise();
  EXPECT_FALSE(p->print_window(w.id()));
}

TEST_F(X11Backend, GrabsOfChangingSizesAndFromManyThreadsStayCorrect) {
  TestWindow w({.title = "grab me", .x = 100, .y = 100, .width = 640, .height = 480, .colour = 0x102030});
  p->activate_window(w.id());
  int cx = 0, cy = 0;
  client_centre(w.id(), cx, cy);
  // Small, whole screen, small again: the shared segment is reused and regrown in place.
  for (auto [width, height] : {std::pair{16, 16}, std::pair{1920, 1080}, std::pair{100, 50}}) {
    RgbImage picture = p->open_screen_grabber()->grab(0, 0, width, height);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    RgbImage inside = p->open_screen_grabber()->grab(cx - 50, cy - 25, 100, 50);
    EXPECT_TRUE(all_pixels_are(inside, 0x102030));
  }
  std::vector<std::future<bool>> grabs;
  for (int i = 0; i < 6; ++i)
    grabs.push_back(std::async(std::launch::async, [&, i] {
      RgbImage picture = p->open_screen_grabber()->grab(cx - 100 + i, cy - 100, 200 - 2 * i, 200);
      return picture.width == 200 - 2 * i && all_pixels_are(picture, 0x102030);
    }));
  for (auto& g : grabs) EXPECT_TRUE(g.get());
}

TEST_F(X11Backend, GrabOutsideTheScreenIsAnError) {
  EXPECT_THROW(p->open_screen_grabber()->grab(1900, 1000, 100, 100), PlatformError);
}

struct MissingDisplayCase {
  const char* variable;
  const char* value;
};

class NoDisplay : public ::testing::TestWithParam<MissingDisplayCase> {};

INSTANTIATE_TEST_SUITE_P(X11Backend, NoDisplay,
                         ::testing::Values(MissingDisplayCase{"DISPLAY", ""},
                                           MissingDisplayCase{"DISPLAY", ":4095"},
                                           MissingDisplayCase{"WAYLAND_DISPLAY", "wayland-0"}));

TEST_P(NoDisplay, GrabsAndListenersFailWithAClearMessage) {
  ScopedEnv env(GetParam().variable, GetParam().value);
  auto p = platform::make_native_platform();
  auto expect_no_display = [](auto action) {
    try {
      action();
      ADD_FAILURE() << "no PlatformError";
    } catch (const PlatformError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("no X display: ", 0), 0u) << e.what();
    }
  };
  expect_no_display([&] { p->open_screen_grabber(); });
  expect_no_display([&] { p->create_mouse_listener([](const MouseEvent&) {})->start(); });
  expect_no_display([&] { p->create_keyboard_listener([](const KeyEvent&) {})->start(); });
}

TEST(X11BackendNoDisplay, QueriesAnswerNothingAndForegroundFails) {
  ScopedEnv env("DISPLAY", "");
  auto p = platform::make_native_platform();
  EXPECT_TRUE(p->enum_windows().empty());
  EXPECT_FALSE(p->is_window(1));
  EXPECT_FALSE(p->get_window_rect(1));
  EXPECT_FALSE(p->print_window(1));
  EXPECT_THROW(p->get_foreground_window(), PlatformError);
  EXPECT_THROW(p->get_virtual_screen(), PlatformError);
  EXPECT_THROW(p->activate_window(1), PlatformError);
}

TEST(X11BackendDisplayGone, ListenersStopAndCallsFailWithoutEndingTheProcess) {
  // The second desktop points DISPLAY and XAUTHORITY at itself; the first must get them back.
  ScopedEnv keep_display("DISPLAY", std::getenv("DISPLAY"));
  ScopedEnv keep_authority("XAUTHORITY", std::getenv("XAUTHORITY"));
  auto second = std::make_unique<PrivateDesktop>();
  second->start(640, 480);
  auto p = platform::make_native_platform();
  auto mouse = p->create_mouse_listener([](const MouseEvent&) {});
  auto keys = p->create_keyboard_listener([](const KeyEvent&) {});
  mouse->start();
  keys->start();
  EXPECT_EQ(p->open_screen_grabber()->grab(0, 0, 10, 10).width, 10);  // leaves a pooled grabber
  EXPECT_EQ(p->get_virtual_screen().width, 640);

  second->stop();

  auto waited = std::async(std::launch::async, [&] {
    mouse->wait();
    keys->wait();
  });
  EXPECT_EQ(waited.wait_for(TIMEOUT), std::future_status::ready);
  EXPECT_THROW(p->open_screen_grabber()->grab(0, 0, 10, 10), PlatformError);
  EXPECT_THROW(p->get_foreground_window(), PlatformError);
  EXPECT_TRUE(p->enum_windows().empty());
  mouse->stop();  // stopping a listener whose server is gone is harmless
}

}  // namespace
}  // namespace clickory::testing
