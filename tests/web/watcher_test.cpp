#include "web/watcher.h"

#include <gtest/gtest.h>

#include "imaging/filters.h"
#include "imaging/png_file.h"
#include "support/eventually.h"
#include "support/small_disk.h"
#include "web_fixture.h"

namespace clickory::web {
namespace {

using clickory::testing::flat_picture;
using clickory::testing::paint;

struct ChangeCase {
  const char* name;
  int cur_w, cur_h, prev_w, prev_h;
  std::vector<std::array<int, 4>> boxes;  // boxes of cur painted differently
  bool expected;
};

TEST(AreaChangedEnough, OnlyTheExtentOfTheChangeCounts) {
  // 640 x 480 = 307,200 pixels; 0.4 % of it is 1,228.8.
  const std::vector<ChangeCase> cases = {
      {"nothing changed", 640, 480, 640, 480, {}, false},
      {"blinking cursor", 640, 480, 640, 480, {{300, 200, 302, 218}}, false},
      {"strong but small change", 640, 480, 640, 480, {{10, 10, 40, 50}}, false},
      {"two opposite corners", 640, 480, 640, 480, {{0, 0, 1, 1}, {639, 479, 640, 480}}, true},
      {"box of 1,230 pixels", 640, 480, 640, 480, {{100, 100, 141, 130}}, true},
      {"box of 1,200 pixels", 640, 480, 640, 480, {{100, 100, 140, 130}}, false},
      {"grown window, change in the common area", 800, 600, 640, 480, {{0, 0, 40, 32}}, false},
      {"grown window, same change share of the old size",
       800,
       600,
       640,
       480,
       {{0, 0, 48, 40}},
       true},
      {"shrunk window, change in the common area", 320, 240, 640, 480, {{0, 0, 20, 16}}, true},
  };
  for (const auto& c : cases) {
    RgbImage prev = flat_picture(c.prev_w, c.prev_h, 250, 250, 250);
    RgbImage cur = flat_picture(c.cur_w, c.cur_h, 250, 250, 250);
    for (auto [x0, y0, x1, y1] : c.boxes)
      paint(cur, x0, y0, std::min(x1, c.cur_w), std::min(y1, c.cur_h), 0);
    EXPECT_EQ(_area_changed_enough(cur, prev), c.expected) << c.name;
  }
}

TEST(AreaChangedEnough, ThresholdIsMeasuredAgainstTheCurrentFrame) {
  // The grown part of a resized window is new but outside the common area: not a change.
  RgbImage prev = flat_picture(100, 100, 9, 9, 9);
  RgbImage cur = flat_picture(200, 200, 9, 9, 9);
  paint(cur, 100, 100, 200, 200, 200);
  EXPECT_FALSE(_area_changed_enough(cur, prev));
  EXPECT_FALSE(_area_changed_enough(RgbImage(), prev));
}

class WatcherTest : public clickory::testing::WebCaptureTest {
 protected:
  void SetUp() override {
    WebCaptureTest::SetUp();
    page = flat_picture(640, 480, 240, 240, 240);
    paint(page, 40, 40, 400, 60, 20);  // a heading
    fake->set_desktop(page);
    hwnd = fake->add_window(clickory::testing::fake_window("Example - Chromium", {0, 0, 640, 480}));
    fake->set_foreground(hwnd);
  }

  WebWatcher make() { return WebWatcher(hwnd, dir->path(), true, 0.25); }
  void show(const RgbImage& img) { fake->set_desktop(img); }
  // Runs `n` cycles of 0.2 s.
  void cycles(WebWatcher& w, int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(w.run_cycle());
      manual_clock->advance(CAPTURE_INTERVAL_SEC);
    }
  }

  RgbImage page;
  platform::WindowHandle hwnd = 0;
};

TEST_F(WatcherTest, WindowWithoutFocusIsNeverGrabbed) {
  fake->set_foreground(std::nullopt);
  auto w = make();
  cycles(w, 5);
  EXPECT_EQ(fake->grabs_opened(), 0);
  EXPECT_TRUE(shots().empty());
}

TEST_F(WatcherTest, FirstFocusedFrameIsSavedBlurredAndAStillPageGivesNothingMore) {
  auto w = make();
  cycles(w, 10);
  ASSERT_EQ(shots().size(), 1u);
  RgbImage saved = imaging::read_rgb(shots()[0]);
  EXPECT_EQ(saved.pixels, imaging::gaussian_blur(page, BLUR_RADIUS).pixels);
  EXPECT_NE(saved.pixels, page.pixels);  // the heading's edges are softened
}

TEST_F(WatcherTest, BlinkingCursorGivesNoShotButTwoCornersDo) {
  auto w = make();
  cycles(w, 1);
  RgbImage cursor = page;
  paint(cursor, 300, 200, 302, 218, 0);
  show(cursor);
  cycles(w, 5);
  EXPECT_EQ(shots().size(), 1u);
  RgbImage corners = page;
  paint(corners, 0, 0, 2, 2, 0);
  paint(corners, 638, 478, 640, 480, 0);
  show(corners);
  cycles(w, 1);
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(WatcherTest, ChangeDuringTheCooldownIsSavedOnceItIsOver) {
  auto w = make();
  ASSERT_TRUE(w.run_cycle());  // first frame saved at t = 0
  manual_clock->advance(0.1);
  RgbImage changed = page;
  paint(changed, 0, 300, 640, 400, 90);
  show(changed);
  ASSERT_TRUE(w.run_cycle());  // t = 0.1: cooldown still runs
  EXPECT_EQ(shots().size(), 1u);
  manual_clock->advance(0.1);
  ASSERT_TRUE(w.run_cycle());  // t = 0.2
  EXPECT_EQ(shots().size(), 1u);
  manual_clock->advance(0.1);
  ASSERT_TRUE(w.run_cycle());  // t = 0.3
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(WatcherTest, PageFlippingBetweenTwoStatesSavesEachOnce) {
  auto w = make();
  RgbImage other = page;
  paint(other, 0, 300, 640, 400, 90);
  for (int i = 0; i < 6; ++i) {
    show(i % 2 ? other : page);
    cycles(w, 2);
  }
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(WatcherTest, ResizedWindowIsComparedOverTheCommonArea) {
  auto w = make();
  cycles(w, 1);
  RgbImage wide = flat_picture(800, 480, 240, 240, 240);
  paint(wide, 40, 40, 400, 60, 20);
  paint(wide, 640, 0, 800, 480, 0);  // the grown strip is new content
  show(wide);
  fake->update_window(hwnd, [](auto& win) { win.rect = {0, 0, 800, 480}; });
  cycles(w, 3);
  EXPECT_EQ(shots().size(), 1u);
}

TEST_F(WatcherTest, MinimisedWindowFallsBackToItsOwnPicture) {
  RgbImage printed = flat_picture(200, 100, 1, 2, 3);
  fake->update_window(hwnd, [&](auto& win) {
    win.rect = {-32000, -32000, -31800, -31900};
    win.printed = printed;
  });
  auto w = make();
  cycles(w, 1);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(imaging::read_rgb(shots()[0]).pixels,
            imaging::gaussian_blur(printed, BLUR_RADIUS).pixels);
}

TEST_F(WatcherTest, UnreadableRectangleGivesNoFrameAndNoMessage) {
  fake->update_window(hwnd, [](auto& win) { win.rect_fails = true; });
  auto w = make();
  cycles(w, 3);
  EXPECT_TRUE(shots().empty());
  EXPECT_TRUE(console->lines().empty());
}

TEST_F(WatcherTest, ClosedWindowEndsTheWatcherWithBothLines) {
  auto w = make();
  fake->remove_window(hwnd);
  w.run();
  std::string h = std::to_string(hwnd);
  auto lines = console->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[WEB] Saving to: " + dir->path().string() + " for '' (hwnd=" + h + ")");
  EXPECT_EQ(lines[1], "[WEB] hwnd=" + h + " closed. Stopping.");
  EXPECT_EQ(lines[2], "[WEB] Session ended for hwnd=" + h);
  EXPECT_TRUE(w.finished());
}

TEST_F(WatcherTest, FailedGrabEndsTheWatcherWithTheErrorLine) {
  auto w = make();
  fake->set_grab_fails(true);
  w.run();  // the first cycle fails; the loop must not go on
  auto lines = console->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("[WEB][WATCHER ERROR] ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "[WEB] Session ended for hwnd=" + std::to_string(hwnd));
}

// The capture folder goes wrong while the page changes: a line per failed shot, the watcher
// keeps going, and saves again once the folder is mended.
TEST_F(WatcherTest, FolderTroublesGiveALinePerShotAndTheWatcherGoesOn) {
  clickory::testing::SmallDisk disk;
  int change = 0;
  auto next_page = [&] {
    RgbImage changed = page;
    paint(changed, 0, 300, 640, 400, 40 + 50 * (++change % 4));
    show(changed);
    manual_clock->advance(1.0);  // past the cooldown
  };
  for (const auto& trouble : clickory::testing::folder_troubles()) {
    if (trouble.needs_disk && !disk.available()) continue;  // mounting needs root
    auto folder = (disk.available() ? disk.path() : dir->path()) / "web";
    WebWatcher w(hwnd, folder, true, 0.25);
    trouble.make(folder, disk);
    for (int shot = 0; shot < 2; ++shot) {
      console->clear();
      next_page();
      ASSERT_TRUE(w.run_cycle()) << trouble.name;
      auto lines = console->lines();
      ASSERT_EQ(lines.size(), 1u) << trouble.name;
      EXPECT_EQ(lines[0].rfind("[WEB][WATCHER ERROR] Screenshot failed: Cannot save " + (folder / "screenshot_").string(), 0), 0u)
          << lines[0];
      EXPECT_TRUE(lines[0].ends_with(".png: " + trouble.words_for(folder))) << lines[0];
    }
    trouble.mend(folder, disk);
    console->clear();
    next_page();
    ASSERT_TRUE(w.run_cycle());
    ASSERT_EQ(console->lines().size(), 1u) << trouble.name;
    EXPECT_EQ(console->lines()[0].rfind("[WEB][SCREENSHOT] Saved: ", 0), 0u) << console->lines()[0];
  }
}

TEST_F(WatcherTest, ThreadTitleLineAndPromptStop) {
  set_clock(nullptr);  // real waits: the stop must cut the 0.2 s pause short
  auto w = make();
  w.start();
  std::string h = std::to_string(hwnd);
  ASSERT_TRUE(console->wait_for_line("[WEB][SCREENSHOT] Saved: ", std::chrono::seconds(10), true));
  EXPECT_EQ(console->lines()[0], "[WEB] Saving to: " + dir->path().string() +
                                     " for 'Example - Chromium' (hwnd=" + h + ")");
  auto asked = std::chrono::steady_clock::now();
  w.stop();
  ASSERT_TRUE(console->wait_for_line("[WEB] Session ended for hwnd=" + h));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(150));
  EXPECT_TRUE(clickory::testing::eventually([&] { return w.finished(); }));
  EXPECT_FALSE(console->contains("[WEB] hwnd=" + h + " closed. Stopping."));
}

}  // namespace
}  // namespace clickory::web
