// Captions of desktop shots on the fake desktop: what goes into the sidecar, and when.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "fake_capture_fixture.h"
#include "support/eventually.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

namespace fs = std::filesystem;
using platform::AccessibleElement;

// Holds the fake's answer back until the test lets it go, as a slow program would.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class StepCaptionsTest : public clickory::testing::FakeCaptureTest {
 protected:
  void SetUp() override {
    FakeCaptureTest::SetUp();
    target = fake->add_window({.title = "Target", .rect = {10, 10, 210, 110}});
    fake->set_foreground(target);
    hook = std::make_unique<ActionHook>(target);
    hook->screenshot_delay = 0;
    hook->step_captions = std::make_shared<StepCaptions>();
  }
  void answer(std::optional<AccessibleElement> element) {
    // A query may outlive the test that started it (a dropped caption does not wait for its
    // query), so the script holds what it counts itself.
    fake->set_accessibility([asked = asked, element](platform::WindowHandle, int, int, std::chrono::milliseconds limit) {
      asked->limit_ms = limit.count();
      ++asked->count;
      return element;
    });
  }
  // Answers only once the gate opens, after the shot is on disk.
  void answer_after(Gate& gate, AccessibleElement element) {
    fake->set_accessibility([&gate, element](platform::WindowHandle, int, int, std::chrono::milliseconds) {
      gate.pass();
      return std::optional<AccessibleElement>(element);
    });
  }
  std::vector<fs::path> pictures() const {
    std::vector<fs::path> out;
    for (const auto& p : shots())
      if (p.extension() == ".png") out.push_back(p);
    return out;
  }
  // The "extracted_text" of the only shot's sidecar, once every caption is settled.
  std::optional<std::string> only_caption() {
    EXPECT_TRUE(hook->step_captions->wait_idle(std::chrono::seconds(10)));
    auto png = pictures();
    if (png.size() != 1) {
      ADD_FAILURE() << png.size() << " shots";
      return std::nullopt;
    }
    fs::path sidecar = fs::path(png[0]).replace_extension(".json");
    if (!fs::exists(sidecar)) return std::nullopt;
    std::ifstream in(sidecar);
    return nlohmann::json::parse(in).at("extracted_text").get<std::string>();
  }
  void press(int x, int y, std::string button = "Button.left") { hook->handle_mouse_click(x, y, button, true); }

  platform::WindowHandle target = 0;
  std::unique_ptr<ActionHook> hook;
  struct Asked {
    std::atomic<int> count{0};
    std::atomic<std::int64_t> limit_ms{0};
  };
  std::shared_ptr<Asked> asked = std::make_shared<Asked>();
};

TEST_F(StepCaptionsTest, TheShotsSidecarNamesTheElement) {
  answer(AccessibleElement{"Save", "button", {{"Preferences", "dialog"}}});
  press(50, 50);
  EXPECT_EQ(only_caption(), "Left click on 'Save' (button) in dialog 'Preferences' in 'Target'");
  EXPECT_EQ(asked->limit_ms.load(), CAPTION_TIME_LIMIT.count());
}

TEST_F(StepCaptionsTest, NothingKnownNamesTheWindow) {
  answer(std::nullopt);
  press(50, 50, "Button.right");
  EXPECT_EQ(only_caption(), "Right click in 'Target'");
}

// A clock whose sleeps wait until the test moves it past their end: the first press's shot
// thread cannot move time on between the two presses, as the manual clock's sleeps would.
class SteppedClock : public Clock {
 public:
  explicit SteppedClock(WallTime start) : now_(start) {}
  WallTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(double seconds) const override {
    std::unique_lock lock(mutex_);
    WallTime until = now_ + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
    moved_.wait(lock, [&] { return now_ >= until; });
  }
  void set(WallTime t) {
    {
      std::lock_guard lock(mutex_);
      now_ = t;
    }
    moved_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable moved_;
  WallTime now_;
};

TEST_F(StepCaptionsTest, AMergedSecondPressMakesADoubleClick) {
  hook->screenshot_delay = 1.0;
  answer(AccessibleElement{"notes.txt", "list item"});
  auto start = manual_clock->now();
  auto stepped = std::make_shared<SteppedClock>(start);
  set_clock(stepped);
  press(50, 50);
  stepped->set(start + std::chrono::milliseconds(200));
  press(52, 51);
  // The element is read once, at the first press.
  ASSERT_TRUE(clickory::testing::eventually([&] { return asked->count.load() == 1; }));
  stepped->set(start + std::chrono::seconds(2));
  EXPECT_EQ(only_caption(), "Double click on 'notes.txt' (list item) in 'Target'");
  EXPECT_EQ(asked->count.load(), 1);
}

TEST_F(StepCaptionsTest, ACaptionLaterThanItsShotIsWrittenWhenItArrives) {
  Gate gate;
  answer_after(gate, AccessibleElement{"OK", "button"});
  press(50, 50);
  ASSERT_TRUE(console->wait_for_line("[SCREENSHOT] Saved: ", std::chrono::seconds(10), true));
  EXPECT_FALSE(hook->step_captions->wait_idle(std::chrono::milliseconds(0)));
  EXPECT_EQ(shots().size(), 1u);
  gate.open();
  EXPECT_EQ(only_caption(), "Left click on 'OK' (button) in 'Target'");
}

TEST_F(StepCaptionsTest, NoShotNoSidecar) {
  answer(AccessibleElement{"OK", "button"});
  set_screenshot_mode("none");
  press(50, 50);
  EXPECT_TRUE(hook->step_captions->wait_idle(std::chrono::seconds(10)));
  EXPECT_TRUE(shots().empty());
}

TEST_F(StepCaptionsTest, ASidecarThatCannotBeWrittenLeavesTheShotAndOneLine) {
  Gate gate;
  answer_after(gate, AccessibleElement{"OK", "button"});
  press(50, 50);
  ASSERT_TRUE(console->wait_for_line("[SCREENSHOT] Saved: ", std::chrono::seconds(10), true));
  fs::path png = pictures().at(0);
  fs::create_directory(fs::path(png).replace_extension(".json"));  // in the sidecar's way
  gate.open();
  EXPECT_TRUE(hook->step_captions->wait_idle(std::chrono::seconds(10)));
  EXPECT_EQ(console->lines_starting("[WARN] Could not save the caption: ").size(), 1u);
  EXPECT_GT(fs::file_size(png), 0u);
}

TEST_F(StepCaptionsTest, WithoutCaptionsTheShotStandsAlone) {
  answer(AccessibleElement{"OK", "button"});
  hook->step_captions.reset();
  press(50, 50);
  ASSERT_TRUE(console->wait_for_line("[SCREENSHOT] Saved: ", std::chrono::seconds(10), true));
  EXPECT_EQ(shots().size(), 1u);
  EXPECT_EQ(asked->count.load(), 0);
}

TEST_F(StepCaptionsTest, PressesOutsideTheTargetAskNothing) {
  answer(AccessibleElement{"OK", "button"});
  press(500, 400);
  EXPECT_TRUE(hook->step_captions->wait_idle(std::chrono::seconds(1)));
  EXPECT_EQ(asked->count.load(), 0);
}

}  // namespace
}  // namespace clickory::tracker
