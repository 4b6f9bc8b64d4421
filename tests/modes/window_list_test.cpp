// Listing windows, bringing one to the front, and desktop mode without a chooser, on the
// fake platform. No display is used: where a chooser would be needed, there is none.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "modes/desktop_mode.h"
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

TEST_F(FakeDesktop, BlankTitlesAreNotListed) {
  const std::vector<std::string> blank = {" ", "   ", "\t", "\r\n", " \v\f ",
                                          "\u00a0", "\u3000", " \u2003 "};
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
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[INFO] Successfully brought 'Notes [draft]' to front."}));
}

struct FrontFailure {
  std::string name;
  bool refuse;
  bool vanish;
  std::string reason;
};

class BringToFrontFailure : public FakeDesktop, public ::testing::WithParamInterface<FrontFailure> {};

TEST_P(BringToFrontFailure, WarnsAndReturns) {
  auto w = fake->add_window({.title = "Target"});
  fake->set_activate_refused(GetParam().refuse);
  if (GetParam().vanish) fake->remove_window(w);
  bring_window_to_front(w);
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[WARN] Could not bring window to front: " + GetParam().reason}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BringToFrontFailure,
    ::testing::Values(
        FrontFailure{"Refused", true, false, "the window manager refused the activation"},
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
