// Captions on a desktop with no accessibility bus at all: the shot is taken as always and
// its caption names the window.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "desktop_capture_support.h"
#include "support/private_home.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"

namespace clickory::testing {
namespace {

using namespace std::chrono_literals;

static auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession());
static auto* const home = ::testing::AddGlobalTestEnvironment(new PrivateHome());

TEST(CaptionWithoutBus, TheShotIsSavedAndNamesTheWindow) {
  TempDir nowhere;
  // A bus address where nothing listens, so the user's session bus is never asked.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (nowhere.path() / "none").string()).c_str(), 1);
  unsetenv("AT_SPI_BUS_ADDRESS");
  platform::set_current(platform::make_native_platform());
  TempDir dir;
  tracker::set_capture_directory(dir.path().string());
  tracker::set_screenshot_mode("focused");
  ConsoleCapture console;
  TestWindow window({.title = "No Bus Here"});
  platform::current()->activate_window(window.id());
  tracker::ActionHook hook(window.id());
  hook.screenshot_delay = 0;
  hook.step_captions = std::make_shared<tracker::StepCaptions>();
  std::thread listening([&] { hook.start(); });
  ASSERT_TRUE(wait_until_hook_listens(console));
  int x = 0, y = 0;
  client_centre(window.id(), x, y);
  click_at(x, y);
  ASSERT_TRUE(console.wait_for_line("[SCREENSHOT] Saved: ", 10s, true));
  EXPECT_TRUE(hook.step_captions->wait_idle(5s));
  hook.stop();
  listening.join();
  auto shot = saved_paths(console).at(0);
  std::ifstream sidecar(std::filesystem::path(shot).replace_extension(".json"));
  EXPECT_EQ(nlohmann::json::parse(sidecar).at("extracted_text"), "Left click in 'No Bus Here'");
  platform::set_current(nullptr);
}

}  // namespace
}  // namespace clickory::testing
