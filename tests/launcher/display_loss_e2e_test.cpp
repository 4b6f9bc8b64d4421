// The display goes away under the real program while desktop mode follows a window: the
// program says so and ends with a failure status instead of leaving quietly with 0.
// A program of its own, since it ends its private X server on purpose.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "program_runner.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;

TEST(DisplayLoss, DuringDesktopModeTheProgramSaysSoAndFails) {
  PrivateDesktop desktop;
  desktop.start(1280, 1024);
  TempDir dir;
  fs::create_directories(dir / "home");
  auto target = std::make_unique<TestWindow>(
      WindowSpec{.title = "losttarget", .x = 960, .y = 60, .width = 280, .height = 220, .colour = 0x2a9d8f});
  keep_above(target->id());
  RunningProgram program(CLICKORY_PROGRAM, dir.path(), {{"HOME", (dir / "home").string()}});
  auto main_window = find_window("Clickory - Every Step on Record");
  ASSERT_TRUE(main_window);
  int x = 0, y = 0;
  ASSERT_TRUE(wait_for([&] { return find_colour(*main_window, 950, 750, 200, 0xDC, 0x26, 0x26, x, y); },
                       std::chrono::seconds(10)));
  click_at(x + 30, y + 20);
  auto chooser = find_window("Select Target Window");
  ASSERT_TRUE(chooser) << "the chooser did not open";
  for (int attempt = 0;
       attempt < 5 && !window_gone(*chooser, std::chrono::milliseconds(attempt ? 2000 : 300)); ++attempt) {
    int cx = 0, cy = 0;
    client_origin(*chooser, cx, cy);
    click_at(cx + 200, cy + 98);
  }
  ASSERT_TRUE(program.wait_for_line("[INFO] Monitoring window: 'losttarget' (" + std::to_string(target->id()) + ")"));

  target.reset();  // our own connection must not meet the lost display
  desktop.stop();
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(20)), 1);
  // Printed before the exit, but read from the pipe by another thread: it may come in just after.
  EXPECT_TRUE(program.wait_for_line("[ERROR] The display went away; Clickory ends.", std::chrono::seconds(5)))
      << [&] {
           std::string all;
           for (const std::string& line : program.output_lines()) all += line + "\n";
           return all;
         }();
}

}  // namespace
}  // namespace clickory::testing
