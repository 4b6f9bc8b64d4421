#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include <unistd.h>

#include "fake_capture_fixture.h"
#include "support/small_disk.h"
#include "imaging/png_file.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

using platform::FakeWindow;
using platform::Rect;

class ScreenshotTest : public clickory::testing::FakeCaptureTest {};

bool is_red(const RgbImage& img, int x, int y) {
  const auto* p = img.at(x, y);
  return p[0] == 255 && p[1] == 0 && p[2] == 0;
}

TEST_F(ScreenshotTest, FocusedShotIsTheWindowRectangleWithItsOwnPixels) {
  auto hwnd = fake->add_window({.title = "Editor", .rect = {100, 50, 300, 200}});
  auto path = take_screenshot_and_highlight(150, 80, hwnd);
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::regex_match(std::filesystem::path(*path).filename().string(),
                               std::regex(R"(screenshot_\d{8}_\d{6}_\d{6}\.png)")));
  RgbImage img = imaging::read_rgb(*path);
  EXPECT_EQ(img.width, 200);
  EXPECT_EQ(img.height, 150);
  EXPECT_EQ(img.at(0, 0)[0], 100);  // the desktop's pixel (100, 50)
  EXPECT_EQ(img.at(0, 0)[1], 50);
  std::string h = std::to_string(hwnd);
  EXPECT_EQ(console->lines(),
            (std::vector<std::string>{"[SCREENSHOT] Mode: focused, hwnd: " + h,
                                      "[SCREENSHOT] Capturing focused window rect: (100, 50, 300, 200)",
                                      "[SCREENSHOT] Saved: " + *path}));
}

TEST_F(ScreenshotTest, MarkerRingIsThreePixelsInsideItsBoxAndCentredOnTheClick) {
  set_click_marker_enabled(true);
  auto hwnd = fake->add_window({.title = "Editor", .rect = {100, 50, 300, 200}});
  auto path = take_screenshot_and_highlight(160, 110, hwnd);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  const int cx = 60, cy = 60;
  for (int d : {18, 19, 20}) {
    EXPECT_TRUE(is_red(img, cx + d, cy)) << d;
    EXPECT_TRUE(is_red(img, cx - d, cy)) << d;
    EXPECT_TRUE(is_red(img, cx, cy + d)) << d;
    EXPECT_TRUE(is_red(img, cx, cy - d)) << d;
  }
  for (int d : {0, 10, 17, 21})
    EXPECT_FALSE(is_red(img, cx + d, cy)) << d;
}

TEST_F(ScreenshotTest, RingNearTheEdgeIsClipped) {
  set_click_marker_enabled(true);
  auto hwnd = fake->add_window({.title = "Editor", .rect = {0, 0, 100, 100}});
  auto path = take_screenshot_and_highlight(3, 4, hwnd);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  EXPECT_TRUE(is_red(img, 23, 4));
  EXPECT_TRUE(is_red(img, 3, 24));
}

TEST_F(ScreenshotTest, WindowReachingPastTheDesktopIsClampedAndTheMarkerFollows) {
  set_click_marker_enabled(true);
  auto hwnd = fake->add_window({.title = "Maximised", .rect = {-8, -8, 648, 488}});
  auto path = take_screenshot_and_highlight(100, 100, hwnd);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  EXPECT_TRUE(is_red(img, 120, 100));
}

TEST_F(ScreenshotTest, WholeDesktopWithNegativeOriginPutsTheMarkerOnTheClick) {
  set_screenshot_mode("always");
  set_click_marker_enabled(true);
  fake->set_virtual_screen({-200, -100, 640, 480});
  auto path = take_screenshot_and_highlight(-150, -50, std::nullopt);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  EXPECT_EQ(img.width, 640);
  EXPECT_TRUE(is_red(img, 50 + 20, 50));
  EXPECT_EQ(console->lines()[1], "[SCREENSHOT] Capturing entire virtual desktop");
}

TEST_F(ScreenshotTest, MinimisedWindowComesFromItsOwnPicture) {
  RgbImage own(30, 20);
  std::fill(own.pixels.begin(), own.pixels.end(), 200);
  auto hwnd = fake->add_window({.title = "Min", .rect = {-32000, -32000, -31970, -31980}, .printed = own});
  auto path = take_screenshot_and_highlight(1, 1, hwnd);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  EXPECT_EQ(img.width, 30);
  EXPECT_EQ(img.at(5, 5)[0], 200);
}

TEST_F(ScreenshotTest, MarkerNeedsAClickPosition) {
  set_click_marker_enabled(true);
  auto hwnd = fake->add_window({.title = "Editor", .rect = {0, 0, 100, 100}});
  auto path = take_screenshot_and_highlight(std::nullopt, std::nullopt, hwnd);
  ASSERT_TRUE(path);
  RgbImage img = imaging::read_rgb(*path);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) ASSERT_FALSE(is_red(img, x, y));
}

struct FailureCase {
  const char* name;
  std::function<std::optional<std::uint64_t>(platform::FakePlatform&)> setup;
  const char* mode;
  const char* last_line;  // prefix of the final console line
};

class ScreenshotFailure : public clickory::testing::FakeCaptureTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScreenshotFailure, PrintsItsLineAndWritesNothing) {
  const FailureCase& c = GetParam();
  set_screenshot_mode(c.mode);
  auto hwnd = c.setup(*fake);
  EXPECT_FALSE(take_screenshot_and_highlight(10, 10, hwnd));
  ASSERT_FALSE(console->lines().empty());
  EXPECT_EQ(console->lines().back().rfind(c.last_line, 0), 0u) << console->lines().back();
  EXPECT_TRUE(shots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotFailure,
    ::testing::Values(
        FailureCase{"NoHwnd", [](auto&) { return std::nullopt; }, "focused",
                    "[SCREENSHOT ERROR] Focused mode requires hwnd, but got None!"},
        FailureCase{"NoRect",
                    [](auto& f) -> std::optional<std::uint64_t> {
                      return f.add_window({.title = "x", .rect_fails = true});
                    },
                    "focused", "[SCREENSHOT ERROR] Could not get rect for hwnd "},
        FailureCase{"GoneWindow", [](auto&) { return std::optional<std::uint64_t>(424242); },
                    "focused", "[SCREENSHOT ERROR] Could not get rect for hwnd 424242"},
        FailureCase{"OffDesktopAndNoPicture",
                    [](auto& f) -> std::optional<std::uint64_t> {
                      return f.add_window({.title = "x", .rect = {-500, -500, -400, -400}});
                    },
                    "focused", "[SCREENSHOT ERROR] Failed to grab focused window"},
        FailureCase{"GrabFails",
                    [](auto& f) -> std::optional<std::uint64_t> {
                      f.set_grab_fails(true);
                      return std::nullopt;
                    },
                    "always", "[ERROR] Screenshot failed: screen grab failed"},
        FailureCase{"None", [](auto&) { return std::nullopt; }, "none",
                    "[SCREENSHOT] Mode: none, hwnd: None"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenshotTest, VanishedDirectoryReportsAndLeavesNothingBehind) {
  auto sub = dir->path() / "gone";
  set_capture_directory(sub.string());
  std::filesystem::remove(sub);
  set_screenshot_mode("always");
  EXPECT_FALSE(take_screenshot_and_highlight(1, 1, std::nullopt));
  EXPECT_EQ(console->lines().back().rfind("[ERROR] Screenshot failed: ", 0), 0u);
  EXPECT_EQ(shots(), std::vector<std::filesystem::path>{});
}

TEST_F(ScreenshotTest, UnwritableDirectoryLeavesNoPartialFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  std::filesystem::permissions(dir->path(), std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_exec);
  set_screenshot_mode("always");
  EXPECT_FALSE(take_screenshot_and_highlight(1, 1, std::nullopt));
  std::filesystem::permissions(dir->path(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(shots().empty());
}

// The capture folder goes wrong under a running capture: each failed shot gives one line
// that names the file and the cause, and shots are saved again once the folder is mended.
TEST_F(ScreenshotTest, FolderTroublesGiveALinePerShotAndCaptureResumes) {
  clickory::testing::SmallDisk disk;
  set_screenshot_mode("always");
  for (const auto& trouble : clickory::testing::folder_troubles()) {
    if (trouble.needs_disk && !disk.available()) continue;  // mounting needs root
    auto folder = (disk.available() ? disk.path() : dir->path()) / "captures";
    set_capture_directory(folder.string());
    trouble.make(folder, disk);
    for (int shot = 0; shot < 2; ++shot) {
      console->clear();
      EXPECT_FALSE(take_screenshot_and_highlight(1, 1, std::nullopt)) << trouble.name;
      auto lines = console->lines();
      ASSERT_EQ(lines.size(), 3u) << trouble.name;
      const std::string start = "[ERROR] Screenshot failed: Cannot save " + (folder / "screenshot_").string();
      EXPECT_EQ(lines[2].rfind(start, 0), 0u) << lines[2];
      EXPECT_TRUE(lines[2].ends_with(".png: " + trouble.words_for(folder))) << lines[2];
      manual_clock->advance(1.0);
    }
    trouble.mend(folder, disk);
    auto saved = take_screenshot_and_highlight(1, 1, std::nullopt);
    ASSERT_TRUE(saved) << trouble.name;
    EXPECT_EQ(imaging::read_rgb(*saved).width, 640) << trouble.name;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_TRUE(entry.path().filename().string().starts_with("screenshot_")) << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace clickory::tracker
