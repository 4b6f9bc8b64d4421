// Listing windows, bringing one to the front, and desktop mode without a chooser, on the
// fake platform. No display is used: where a chooser would be needed, there is none.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "modes/desktop_mode.h"
#include "modes/recording_line.h"
#include "platform/fake/fake_platform.h"
#include "support/console_capture.h"
#include "tracker/window_selector.h"

namespace clickory::tracker {
namespace {

using platform::FakePlatform;
using platform::FakeWindow;

class FakeDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = std::make_shared<FakePlatform>();
    platform::set_current(fake);
  }
  void TearDown() override { platform::set_current(nullptr); }

  std::shared_ptr<FakePlatform> fake;
  clickory::testing::ConsoleCapture console;
};

TEST_F(FakeDesktop, ListsVisibleTitledWindowsTopmostFirstWithTitlesAsRead) {
  auto bottom = fake->add_window({.title = "Editor"});
  fake->add_window({.title = "Hidden", .visible = false});
  fake->add_window({.title = ""});
  auto padded = fake->add_window({.title = "  padded title\t"});
  auto top = fake->add_window({.title = "Editor"});
  EXPECT_EQ(list_open_windows(),
            (WindowList{{top, "Editor"}, {padded, "  padded title\t"}, {bottom, "Editor"}}));
}

TEST_F(FakeDesktop, OwnWindowsAreNotOffered) {
  fake->set_own_process_id(77);
  auto other = fake->add_window({.title = "Untitled - Notepad", .pid = 12});
  fake->add_window({.title = "Clickory - Every Step on Record", .pid = 77});
  auto unknown = fake->add_window({.title = "No owner known"});
  fake->add_window({.title = "Select Target Window", .pid = 77});
  EXPECT_EQ(list_open_windows(),
            (WindowList{{unknown, "No owner known"}, {other, "Untitled - Notepad"}}));
}

TEST_F(FakeDesktop, ThePreviouslyActiveWindowIsPreselected) {
  fake->set_own_process_id(77);
  auto notepad = fake->add_window({.title = "Untitled - Notepad", .pid = 12});
  auto calc = fake->add_window({.title = "Calculator", .pid = 13});
  auto own = fake->add_window({.title = "Clickory - Every Step on Record", .pid = 77});
  fake->add_window({.title = "tool", .tool = true, .pid = 14});
  const WindowList listed = list_open_windows();
  struct Case {
    const char* name;
    std::optional<platform::WindowHandle> foreground;
    std::optional<platform::WindowHandle> previous;
    size_t index;
  };
  // Listed: the tool window, the calculator, the editor.
  for (const Case& c : {Case{"another program in front", notepad, notepad, 2},
                        Case{"own window in front: the topmost other one", own, calc, 1},
                        Case{"nothing in front", std::nullopt, calc, 1}}) {
    fake->set_foreground(c.foreground);
    EXPECT_EQ(fake->previously_active_window(), c.previous) << c.name;
    EXPECT_EQ(preselected_index(listed, fake->previously_active_window()), c.index) << c.name;
  }
  EXPECT_EQ(preselected_index(listed, own), 0u) << "a window not listed selects the first";
  fake->set_foreground_fails(true);
  EXPECT_EQ(fake->previously_active_window(), calc) << "the listing still answers";
}

TEST(ChooserGeometry, CentredOverTheMainWindowAndKeptOnTheScreen) {
  struct Case {
    platform::Rect over;
    platform::VirtualScreen screen;
    const char* geometry;
  };
  const Case cases[] = {
      {{100, 100, 1050, 850}, {0, 0, 1920, 1080}, "400x150+375+400"},
      {{-200, -50, 200, 150}, {0, 0, 1920, 1080}, "400x150+0+0"},          // off the top left
      {{1800, 1000, 2400, 1200}, {0, 0, 1920, 1080}, "400x150+1520+930"},  // off the bottom right
      {{-1500, 100, -500, 700}, {-1920, 0, 3840, 1080}, "400x150+-1200+325"},  // a left monitor
  };
  for (const Case& c : cases) EXPECT_EQ(chooser_geometry(c.over, c.screen), c.geometry);
}

TEST(RecordingLine, WordsOfEachMode) {
  using modes::RecordingState;
  struct Case {
    RecordingState state;
    const char* line;
  };
  RecordingState desktop{
      .desktop = true, .desktop_title = "Untitled - Notepad", .desktop_shots = 12};
  RecordingState one = desktop;
  one.desktop_shots = 1;
  RecordingState web{.web = true, .web_driver_seen = true, .web_windows = 2, .web_shots = 30};
  RecordingState waiting{.web = true};
  RecordingState both = desktop;
  both.web = true, both.web_driver_seen = true, both.web_windows = 1, both.web_shots = 10000;
  const Case cases[] = {
      {RecordingState{}, ""},
      {desktop, "Recording 'Untitled - Notepad' \xC2\xB7 12 shots"},
      {one, "Recording 'Untitled - Notepad' \xC2\xB7 1 shot"},
      {web, "Web mode: 2 browser windows \xC2\xB7 30 shots"},
      {waiting, "Web mode: waiting for a WebDriver session"},
      {both,
       "Recording 'Untitled - Notepad' \xC2\xB7 12 shots\nWeb mode: 1 browser window \xC2\xB7 "
       "10000 shots"},
  };
  for (const Case& c : cases) EXPECT_EQ(modes::recording_line(c.state), c.line);
  EXPECT_EQ(modes::recording_title("Clickory - Every Step on Record", true),
            "Clickory - \xE2\x97\x8F Recording - Every Step on Record");
  EXPECT_EQ(modes::recording_title("Clickory - Every Step on Record", false),
            "Clickory - Every Step on Record");
}

TEST(DesktopModeStop, NothingToStopSaysSo) {
  EXPECT_FALSE(modes::stop_desktop_mode());
  EXPECT_FALSE(modes::stop_desktop_mode()) << "twice quickly";
  EXPECT_FALSE(modes::desktop_mode_status().running);
}

TEST_F(FakeDesktop, BlankTitlesAreNotListed) {
  const std::vector<std::string> blank = {" ",      "   ",    "\t",     "\r\n",
                                          " \v\f ", "\u00a0", "\u3000", " \u2003 "};
  for (const auto& title : blank) fake->add_window({.title = title});
  const std::vector<std::string> kept = {" x ", ".", "\u00a0x", "_"};
  for (const auto& title : kept) fake->add_window({.title = title});
  WindowList listed = list_open_windows();
  ASSERT_EQ(listed.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(listed[i].second, kept[kept.size() - 1 - i]);
}

TEST_F(FakeDesktop, BringToFrontRestoresAndActivates) {
  auto w = fake->add_window({.title = "Notes [draft]", .visible = false});
  fake->add_window({.title = "Other"});
  bring_window_to_front(w);
  EXPECT_TRUE(fake->is_window_visible(w));
  EXPECT_EQ(fake->get_foreground_window(), w);
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[INFO] Successfully brought 'Notes [draft]' to front."}));
}

struct FrontFailure {
  std::string name;
  bool refuse;
  bool vanish;
  std::string reason;
};

class BringToFrontFailure : public FakeDesktop,
                            public ::testing::WithParamInterface<FrontFailure> {};

TEST_P(BringToFrontFailure, WarnsAndReturns) {
  auto w = fake->add_window({.title = "Target"});
  fake->set_activate_refused(GetParam().refuse);
  if (GetParam().vanish) fake->remove_window(w);
  bring_window_to_front(w);
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[WARN] Could not bring window to front: " +
                                                       GetParam().reason}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BringToFrontFailure,
    ::testing::Values(FrontFailure{"Refused", true, false,
                                   "the window manager refused the activation"},
                      FrontFailure{"Vanished", false, true, "invalid window handle 1001"}),
    [](const auto& info) { return info.param.name; });

// Shows that no chooser is attempted: without a display one would fail with an error line.
class NoDisplay : public FakeDesktop {
 protected:
  void SetUp() override {
    FakeDesktop::SetUp();
    if (const char* d = std::getenv("DISPLAY")) saved_display = d;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (saved_display) setenv("DISPLAY", saved_display->c_str(), 1);
    FakeDesktop::TearDown();
  }
  std::optional<std::string> saved_display;
};

TEST_F(NoDisplay, NoWindowsMeansNoChooser) {
  fake->add_window({.title = "   "});
  fake->add_window({.title = "Hidden", .visible = false});
  modes::start_desktop_mode();
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[INFO] No visible windows found.",
                                                       "[INFO] No window selected."}));
}

TEST_F(NoDisplay, ChooserThatCannotOpenEndsTheSessionCleanly) {
  fake->add_window({.title = "Editor"});
  modes::start_desktop_mode();
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("[ERROR] Could not open the window chooser: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "[INFO] No window selected.");
}

// A platform whose listing fails outright.
class BrokenListing : public FakePlatform {
 public:
  std::vector<platform::WindowHandle> enum_windows() override {
    throw platform::PlatformError("display connection lost");
  }
};

TEST(DesktopModeFailure, NothingEscapesTheSessionThread) {
  platform::set_current(std::make_shared<BrokenListing>());
  clickory::testing::ConsoleCapture console;
  std::thread(modes::start_desktop_mode).join();
  platform::set_current(nullptr);
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[ERROR] Desktop mode failed: display connection lost"}));
}

}  // namespace
}  // namespace clickory::tracker
