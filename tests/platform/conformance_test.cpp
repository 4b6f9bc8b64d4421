// The contract the capture code relies on, checked against the fake and against the X11
// backend on a private X server with real windows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "desktop_driver.h"
#include "event_log.h"
#include "support/xvfb_session.h"

namespace clickory::testing {
namespace {

using platform::KeyEvent;
using platform::MouseEvent;
using platform::PlatformError;
using platform::Rect;
using platform::WindowHandle;

static auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession());

class Conformance : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    driver_ = GetParam() == "fake" ? make_fake_driver() : make_x11_driver();
  }
  platform::Platform& p() { return driver_->platform(); }
  WindowHandle open(WindowSpec wanted) { return driver_->open_window(wanted); }
  Rect centre_of(WindowHandle w) { return driver_->client_rect(w); }

  std::unique_ptr<DesktopDriver> driver_;
};

std::string backend_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Backends, Conformance, ::testing::Values("fake", "x11"), backend_name);

TEST_P(Conformance, WindowsAreListedTopmostFirst) {
  WindowHandle lower = open({.title = "lower", .x = 50, .y = 50});
  WindowHandle upper = open({.title = "upper", .x = 300, .y = 200});
  auto order = p().enum_windows();
  auto at = [&](WindowHandle w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  ASSERT_LT(at(upper), static_cast<long>(order.size()));
  ASSERT_LT(at(lower), static_cast<long>(order.size()));
  EXPECT_LT(at(upper), at(lower));
}

TEST_P(Conformance, TitlesComeBackAsUtf8) {
  for (std::string title : {"Plain title", "Größe – 日本語 ✓ émoji 🙂", ""}) {
    SCOPED_TRACE(title);
    WindowHandle w = open({.title = title});
    EXPECT_EQ(p().get_window_text(w), title);
    driver_->close_window(w);
  }
}

TEST_P(Conformance, ActivatedWindowBecomesForeground) {
  WindowHandle first = open({.title = "first", .x = 40, .y = 40});
  WindowHandle second = open({.title = "second", .x = 500, .y = 300});
  p().activate_window(first);
  EXPECT_EQ(p().get_foreground_window(), first);
  p().activate_window(second);
  EXPECT_EQ(p().get_foreground_window(), second);
}

TEST_P(Conformance, RectangleIncludesTheFrame) {
  WindowHandle w = open({.title = "framed", .x = 200, .y = 150, .width = 320, .height = 240});
  auto rect = p().get_window_rect(w);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, driver_->frame_rect(w));
  Rect client = driver_->client_rect(w);
  EXPECT_EQ(client.width(), 320);
  EXPECT_EQ(client.height(), 240);
  EXPECT_LT(rect->top, client.top) << "the title bar belongs to the rectangle";
}

TEST_P(Conformance, GrabShowsTheWindowsPixels) {
  constexpr std::uint32_t colour = 0x20c060;
  WindowHandle w = open({.title = "green", .x = 300, .y = 200, .width = 200, .height = 120,
                         .colour = colour});
  p().activate_window(w);
  Rect c = driver_->client_rect(w);
  auto grabber = p().open_screen_grabber();
  RgbImage picture = grabber->grab(c.left, c.top, c.width(), c.height());
  ASSERT_EQ(picture.width, c.width());
  ASSERT_EQ(picture.height, c.height());
  long wrong = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const auto* px = picture.at(x, y);
      wrong += px[0] != 0x20 || px[1] != 0xc0 || px[2] != 0x60;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_P(Conformance, PrintWindowGivesTheWholeFramedWindow) {
  WindowHandle w = open({.title = "printed", .x = 100, .y = 100, .width = 150, .height = 100,
                         .colour = 0xff8000});
  auto picture = p().print_window(w);
  ASSERT_TRUE(picture);
  Rect f = driver_->frame_rect(w), c = driver_->client_rect(w);
  EXPECT_EQ(picture->width, f.width());
  EXPECT_EQ(picture->height, f.height());
  const auto* centre = picture->at(c.left - f.left + c.width() / 2, c.top - f.top + c.height() / 2);
  EXPECT_EQ(centre[0], 0xff);
  EXPECT_EQ(centre[1], 0x80);
  EXPECT_EQ(centre[2], 0x00);
}

TEST_P(Conformance, ProcessOfTheWindowIsKnown) {
  WindowHandle w = open({.title = "ours"});
  auto pid = p().get_window_process_id(w);
  ASSERT_TRUE(pid);
  EXPECT_EQ(*pid, static_cast<platform::ProcessId>(getpid()));
  auto all = p().enum_processes();
  EXPECT_NE(std::find(all.begin(), all.end(), *pid), all.end());
  EXPECT_EQ(p().get_process_image_path(*pid), std::filesystem::read_symlink("/proc/self/exe"));
}

TEST_P(Conformance, ToolWindowsAreMarked) {
  EXPECT_TRUE(p().is_tool_window(open({.title = "palette", .tool = true})));
  EXPECT_FALSE(p().is_tool_window(open({.title = "document"})));
}

TEST_P(Conformance, MinimisedWindowStaysListedOffTheDesktopAndComesBack) {
  WindowHandle w = open({.title = "minimise me", .x = 100, .y = 100});
  driver_->minimise_window(w);
  ASSERT_TRUE(wait_for([&] {
    auto r = p().get_window_rect(w);
    return r && r->right < 0;
  })) << "a grab of its rectangle must not pick up other windows";
  EXPECT_TRUE(p().is_window_visible(w)) << "a minimised window can still be chosen";
  p().restore_window(w);
  EXPECT_TRUE(wait_for([&] {
    auto r = p().get_window_rect(w);
    return r && r->left >= 0 && p().is_window_visible(w);
  }));
}

TEST_P(Conformance, VanishedWindowGivesNothing) {
  WindowHandle w = open({.title = "short-lived"});
  EXPECT_TRUE(p().is_window(w));
  driver_->close_window(w);
  EXPECT_FALSE(p().is_window(w));
  EXPECT_FALSE(p().is_window_visible(w));
  EXPECT_EQ(p().get_window_text(w), "");
  EXPECT_FALSE(p().get_window_rect(w));
  EXPECT_FALSE(p().get_window_process_id(w));
  EXPECT_FALSE(p().print_window(w));
  EXPECT_FALSE(p().is_tool_window(w));
  EXPECT_THROW(p().activate_window(w), PlatformError);
  EXPECT_THROW(p().restore_window(w), PlatformError);
}

TEST_P(Conformance, TopLevelWindowAtAPointIsWhereAPressLands) {
  WindowHandle target = open({.title = "press target", .x = 200, .y = 200, .width = 300,
                              .height = 200});
  driver_->add_child(target, 20, 20, 60, 40);
  WindowHandle above = open({.title = "stacked above", .x = 420, .y = 260, .width = 200,
                             .height = 150});
  driver_->raise_window(above);
  // Reaches past the left edge of the screens: a point there lies on no screen.
  WindowHandle past_edge = open({.title = "past the edge", .x = -60, .y = 600, .width = 200,
                                 .height = 100});
  Rect client = driver_->client_rect(target), frame = driver_->frame_rect(target);
  Rect edge = driver_->frame_rect(past_edge);
  auto screen = p().get_virtual_screen();
  struct Point {
    const char* where;
    int x, y;
    std::optional<WindowHandle> expected;
  };
  const Point points[] = {
      {"in the target", client.left + 150, client.top + 150, target},
      {"in its title bar", client.left + 100, (frame.top + client.top) / 2, target},
      {"in a child window", client.left + 40, client.top + 30, target},
      {"on another window stacked above", client.right - 10, client.bottom - 10, above},
      {"on the bare desktop", screen.x + screen.width - 5, screen.y + screen.height - 5,
       std::nullopt},
      {"off every screen", screen.x - 10, (edge.top + edge.bottom) / 2, std::nullopt},
      {"far off every screen", screen.x + screen.width + 100, client.top + 10, std::nullopt},
  };
  ASSERT_LT(frame.top, client.top) << "the target has a title bar";
  ASSERT_LT(edge.left, screen.x) << "the window reaches past the screens' edge";
  for (const Point& point : points) {
    SCOPED_TRACE(point.where);
    EXPECT_EQ(p().top_level_window_at(point.x, point.y), point.expected);
  }
}

TEST_P(Conformance, ParentProcessIsKnown) {
  EXPECT_EQ(p().get_parent_process_id(static_cast<platform::ProcessId>(getpid())),
            static_cast<platform::ProcessId>(getppid()));
  EXPECT_FALSE(p().get_parent_process_id(0x7ffffff0u)) << "no such process";
}

struct ButtonCase {
  unsigned int button;
  const char* name;
};

TEST_P(Conformance, MouseListenerReportsPressAndReleaseWithPositionAndButton) {
  WindowHandle w = open({.title = "click target", .x = 200, .y = 200});
  p().activate_window(w);
  Rect c = driver_->client_rect(w);
  int x = c.left + 37, y = c.top + 21;
  for (ButtonCase bc : {ButtonCase{1, "Button.left"}, ButtonCase{2, "Button.middle"},
                        ButtonCase{3, "Button.right"}}) {
    SCOPED_TRACE(bc.name);
    EventLog<MouseEvent> log;
    auto listener = p().create_mouse_listener([&](const MouseEvent& e) { log.add(e); });
    listener->start();
    driver_->click(x, y, bc.button);
    auto events = log.wait_for(2);
    listener->stop();
    listener->wait();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].pressed);
    EXPECT_FALSE(events[1].pressed);
    for (auto& e : events) {
      EXPECT_EQ(e.x, x);
      EXPECT_EQ(e.y, y);
      EXPECT_EQ(e.button, bc.name);
    }
  }
}

TEST_P(Conformance, KeyboardListenerReportsTheCharacter) {
  WindowHandle w = open({.title = "typing target"});
  p().activate_window(w);
  EventLog<KeyEvent> log;
  auto listener = p().create_keyboard_listener([&](const KeyEvent& e) { log.add(e); });
  listener->start();
  driver_->type_letter('q', false);
  driver_->type_letter('q', true);
  // A shift press may be reported too; it carries no character.
  auto typed_of = [](const std::vector<KeyEvent>& events) {
    std::vector<std::string> typed;
    for (auto& e : events)
      if (!e.character.empty()) typed.push_back(e.character);
    return typed;
  };
  auto events = log.wait_until([&](auto& e) { return typed_of(e).size() >= 2; });
  listener->stop();
  listener->wait();
  auto typed = typed_of(events);
  EXPECT_EQ(typed, (std::vector<std::string>{"q", "Q"}));
}

TEST_P(Conformance, StopFromAnotherThreadEndsWait) {
  auto listener = p().create_mouse_listener([](const MouseEvent&) {});
  listener->start();
  auto waited = std::async(std::launch::async, [&] { listener->wait(); });
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  std::thread([&] { listener->stop(); }).join();
  EXPECT_EQ(waited.wait_for(EVENT_TIMEOUT), std::future_status::ready);
}

TEST_P(Conformance, ListenerStoppedBeforeStartNeverRuns) {
  auto listener = p().create_keyboard_listener([](const KeyEvent&) {});
  listener->wait();  // never started: returns at once
  listener->stop();
  listener->start();
  auto waited = std::async(std::launch::async, [&] { listener->wait(); });
  EXPECT_EQ(waited.wait_for(EVENT_TIMEOUT), std::future_status::ready);
}

}  // namespace
}  // namespace clickory::testing
