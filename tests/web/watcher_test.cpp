#include "web/watcher.h"

#include <gtest/gtest.h>

#include "imaging/filters.h"
#include "imaging/png_file.h"
#include "support/eventually.h"
#include "support/small_disk.h"
#include "util/sidecar.h"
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
  cycles(w, 4);
  EXPECT_EQ(shots().size(), 2u);
}

// Pages as a browser shows them while it loads: each step a change by the watcher's test.
struct LoadingPages {
  explicit LoadingPages(const RgbImage& page) : full(page) {
    blank = flat_picture(page.width, page.height, 255, 255, 255);
    partial = blank;
    paint(partial, 40, 40, 400, 60, 20);
    paint(full, 0, 300, 640, 400, 90);
    message = full;
    paint(message, 100, 100, 500, 200, 160);
  }
  RgbImage blank, partial, full, message;
};

TEST_F(WatcherTest, PageThatLoadsInStepsGivesOneShotOfTheSettledPage) {
  LoadingPages pages(page);
  auto w = make();
  for (const RgbImage* step : {&pages.blank, &pages.partial, &pages.full}) {
    show(*step);
    cycles(w, 2);  // 0.4 s each, less than the settle time
  }
  EXPECT_TRUE(shots().empty());
  cycles(w, 10);
  ASSERT_EQ(shots().size(), 1u);
  EXPECT_EQ(imaging::read_rgb(shots()[0]).pixels, imaging::gaussian_blur(pages.full, BLUR_RADIUS).pixels);
}

TEST_F(WatcherTest, SettledChangeIsSavedWithinTheSettleTimeAndAQuickSecondNavigationReplacesIt) {
  LoadingPages pages(page);
  auto w = make();
  cycles(w, 4);
  ASSERT_EQ(shots().size(), 1u);
  show(pages.message);  // page A ...
  cycles(w, 1);
  show(pages.full);  // ... then page B 0.2 s later
  cycles(w, 3);
  EXPECT_EQ(shots().size(), 1u);
  cycles(w, 1);  // the settle time after B's arrival, plus one cycle at the most
  ASSERT_EQ(shots().size(), 2u);
  EXPECT_EQ(imaging::read_rgb(shots()[1]).pixels, imaging::gaussian_blur(pages.full, BLUR_RADIUS).pixels);
}

TEST_F(WatcherTest, PageThatNeverSettlesGivesAShotEveryTwoSeconds) {
  auto w = make();
  std::vector<WallTime> saved_at;
  for (int i = 0; i < 36; ++i) {  // 7.2 s, a new slide every 0.4 s
    RgbImage slide = page;
    paint(slide, 0, 300, 640, 400, 10 + (i / 2) * 13 % 240);
    show(slide);
    auto before = shots().size();
    ASSERT_TRUE(w.run_cycle());
    if (shots().size() > before) saved_at.push_back(manual_clock->now());
    manual_clock->advance(CAPTURE_INTERVAL_SEC);
  }
  // Each shot at most MAX_HOLD_SEC after the first slide change that followed the last one.
  ASSERT_EQ(saved_at.size(), 3u);
  for (size_t i = 1; i < saved_at.size(); ++i)
    EXPECT_LE(std::chrono::duration<double>(saved_at[i] - saved_at[i - 1]).count(),
              MAX_HOLD_SEC + 2 * CAPTURE_INTERVAL_SEC + 1e-3);
}

TEST_F(WatcherTest, FrameHeldWhenTheWindowClosesOrTheWatcherStopsIsSaved) {
  LoadingPages pages(page);
  {
    auto w = make();
    cycles(w, 4);
    show(pages.message);
    cycles(w, 1);  // held, still inside the filter's cooldown
    fake->remove_window(hwnd);
    EXPECT_FALSE(w.run_cycle());
    ASSERT_EQ(shots().size(), 2u);
    EXPECT_EQ(imaging::read_rgb(shots()[1]).pixels, imaging::gaussian_blur(pages.message, BLUR_RADIUS).pixels);
  }
  hwnd = fake->add_window(clickory::testing::fake_window("Example - Chromium", {0, 0, 640, 480}));
  fake->set_foreground(hwnd);
  show(pages.blank);
  auto w = make();
  cycles(w, 1);
  w.stop();
  w.run();  // leaves at once and saves what it holds
  EXPECT_EQ(shots().size(), 3u);
  EXPECT_TRUE(console->contains("[WEB] Session ended for hwnd=" + std::to_string(hwnd)));
}

TEST(PageCaption, TheWindowTitleWithoutTheBrowsersName) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Orders - Chromium", "Page 'Orders'"},
      {"Orders - Google Chrome", "Page 'Orders'"},
      {"Orders \u2014 Mozilla Firefox", "Page 'Orders'"},
      {"Cart - Little Shop - Chromium", "Page 'Cart - Little Shop'"},
      {"Cart - Little Shop", "Page 'Cart - Little Shop'"},
      {"Chromium", "Page 'Chromium'"},
      {"Tab\twith\ncontrols - Chromium", "Page 'Tab with controls'"},
      {"", std::nullopt},
  };
  for (const auto& [title, caption] : cases) EXPECT_EQ(_page_caption(title), caption) << title;
}

// The address follows the title where the browser tells it; a password in an address is
// never written down, and an address that is the page's content is no address.
TEST(PageCaption, TheAddressFollowsTheTitleWithoutCredentials) {
  struct Case {
    std::string title;
    std::optional<std::string> address;
    std::optional<std::string> caption;
  };
  const std::vector<Case> cases = {
      {"Orders - Chromium", "https://shop.example/orders?page=2", "Page 'Orders' at https://shop.example/orders?page=2"},
      {"Orders - Chromium", "https://ann:secret@shop.example/orders", "Page 'Orders' at https://shop.example/orders"},
      {"Orders - Chromium", "ftp://ann@files.example", "Page 'Orders' at ftp://files.example"},
      {"Orders - Chromium", "https://shop.example/find?mail=a@b.example",
       "Page 'Orders' at https://shop.example/find?mail=a@b.example"},
      {"Orders - Chromium", "file:///home/ann/report.html", "Page 'Orders' at file:///home/ann/report.html"},
      {"Orders - Chromium", "data:text/html,<title>Orders</title>", "Page 'Orders'"},
      {"Orders - Chromium", "JavaScript:alert(1)", "Page 'Orders'"},
      {"Orders - Chromium", "", "Page 'Orders'"},
      {"Orders - Chromium", "no address", "Page 'Orders'"},
      {"", "https://shop.example/", "Page at https://shop.example/"},
      {"Orders - Chromium", "https://shop.example/\n\x1b[31mred", "Page 'Orders' at https://shop.example/ [31mred"},
  };
  for (const auto& c : cases) EXPECT_EQ(_page_caption(c.title, c.address), c.caption) << c.address.value_or("none");
  auto long_address = _page_address("https://shop.example/" + std::string(5000, 'a'));
  ASSERT_TRUE(long_address);
  EXPECT_LT(long_address->size(), 300u) << "cut like any name";
}

// A login form that sends its fields in the address, a sign-in redirect, a signed link: the
// secret values go, everything else of the address stays as the browser wrote it.
TEST(PageCaption, SecretValuesOfTheQueryAndFragmentAreHidden) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://shop.example/login?user=ann&password=secret42", "https://shop.example/login?user=ann&password=…"},
      {"https://shop.example/login?PassWord=a&PWD=b&passwd=c&pass=d",
       "https://shop.example/login?PassWord=…&PWD=…&passwd=…&pass=…"},
      {"https://app.example/cb#access_token=abc.def&token_type=bearer&expires_in=3600&id_token=x",
       "https://app.example/cb#access_token=…&token_type=…&expires_in=3600&id_token=…"},
      {"https://app.example/cb?code=4%2F0Ab&state=xyz&scope=email",
       "https://app.example/cb?code=…&state=xyz&scope=email"},
      {"https://api.example/v1?apiKey=K1&api_key=K2&apikey=K3&API-KEY=K4&key=K5&keyword=shoes",
       "https://api.example/v1?apiKey=…&api_key=…&apikey=…&API-KEY=…&key=…&keyword=shoes"},
      {"https://s3.example/f.pdf?X-Amz-Credential=AK&X-Amz-Signature=ab12&X-Amz-Expires=60&sig=zz",
       "https://s3.example/f.pdf?X-Amz-Credential=…&X-Amz-Signature=…&X-Amz-Expires=60&sig=…"},
      {"https://old.example/app;jsessionid=1?sid=2&session=3&PHPSESSID=4&auth=5&refresh_token=6&client_secret=7",
       "https://old.example/app;jsessionid=1?sid=…&session=…&PHPSESSID=…&auth=…&refresh_token=…&client_secret=…"},
      {"https://spa.example/#/reset?token=t0k&lang=de", "https://spa.example/#/reset?token=…&lang=de"},
      {"https://shop.example/find?q=token+price&page=2#reviews",
       "https://shop.example/find?q=token+price&page=2#reviews"},
      {"https://shop.example/p?pass%77ord=x&a=1;secret=y", "https://shop.example/p?pass%77ord=…&a=1;secret=…"},
      {"https://shop.example/p?password=&token&zipcode=12345&passenger=2",
       "https://shop.example/p?password=&token&zipcode=12345&passenger=2"},
      {"https://shop.example/p?token=a=b&x=1", "https://shop.example/p?token=…&x=1"},
      {"https://shop.example/path/token/secret", "https://shop.example/path/token/secret"},
  };
  for (const auto& [address, shown] : cases) {
    EXPECT_EQ(_page_address(address), shown) << address;
    EXPECT_EQ(_page_caption("Login - Chromium", address), "Page 'Login' at " + shown) << address;
  }
}

TEST_F(WatcherTest, EachShotNamesItsPageInItsSidecarWhenCaptionsAreOn) {
  auto pictures = [&] {
    std::vector<std::filesystem::path> out;
    for (auto& shot : shots())
      if (shot.extension() == ".png") out.push_back(shot);
    return out;
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "captions on" : "captions off");
    const size_t before = pictures().size();
    auto w = make();
    w.set_page_captions(on);
    cycles(w, 4);
    fake->update_window(hwnd, [](auto& win) {
      win.title = "Checkout - Chromium";
      win.page_address = "https://shop.example/checkout";
    });
    RgbImage changed = page;
    paint(changed, 0, 300, 640, 400, on ? 90 : 150);
    show(changed);
    cycles(w, 4);
    auto saved = pictures();
    ASSERT_EQ(saved.size(), before + 2);
    EXPECT_EQ(util::read_sidecar_text(saved[before]), on ? "Page 'Example'" : "");
    EXPECT_EQ(util::read_sidecar_text(saved[before + 1]),
              on ? "Page 'Checkout' at https://shop.example/checkout" : "");
    fake->update_window(hwnd, [](auto& win) {
      win.title = "Example - Chromium";
      win.page_address.reset();
    });
    show(page);
  }
}

// The browser went on to the next page between the frame and the saving of its shot: the
// address read then is the next page's, so the shot keeps its own page's title alone.
TEST_F(WatcherTest, AnAddressOfThePageThatFollowedIsNotWritten) {
  auto w = make();
  w.set_page_captions(true);
  fake->update_window(hwnd, [](auto& win) { win.page_address = "https://shop.example/"; });
  cycles(w, 1);
  fake->update_window(hwnd, [](auto& win) {
    win.title = "Checkout - Chromium";
    win.page_address = "https://shop.example/checkout";
  });
  cycles(w, 4);
  auto files = shots();
  ASSERT_EQ(files.size(), 2u) << "the shot and its sidecar";
  ASSERT_EQ(files[1].extension(), ".png");
  EXPECT_EQ(util::read_sidecar_text(files[1]), "Page 'Example'");
}

TEST_F(WatcherTest, PageFlippingBetweenTwoStatesSavesEachOnce) {
  auto w = make();
  RgbImage other = page;
  paint(other, 0, 300, 640, 400, 90);
  for (int i = 0; i < 6; ++i) {
    show(i % 2 ? other : page);
    cycles(w, 4);
  }
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(WatcherTest, ResizedWindowIsComparedOverTheCommonArea) {
  auto w = make();
  cycles(w, 4);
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
  cycles(w, 4);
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
      next_page();
      ASSERT_TRUE(w.run_cycle()) << trouble.name;  // held until the page settles
      manual_clock->advance(SETTLE_SEC);
      console->clear();
      ASSERT_TRUE(w.run_cycle()) << trouble.name;
      auto lines = console->lines();
      ASSERT_EQ(lines.size(), 1u) << trouble.name;
      EXPECT_EQ(lines[0].rfind("[WEB][WATCHER ERROR] Screenshot failed: Cannot save " + (folder / "screenshot_").string(), 0), 0u)
          << lines[0];
      EXPECT_TRUE(lines[0].ends_with(".png: " + trouble.words_for(folder))) << lines[0];
    }
    trouble.mend(folder, disk);
    next_page();
    ASSERT_TRUE(w.run_cycle());
    manual_clock->advance(SETTLE_SEC);
    console->clear();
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
