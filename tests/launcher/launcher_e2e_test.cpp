// From start to report with the real program: Start Desktop Mode, choose a window in the
// chooser, click in it, export the session summary and read it back with python-docx.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "program_runner.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "util/export_test_support.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pngs_in(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".png") out.push_back(e.path());
  return out;
}

bool eventually_found(const std::function<bool()>& find) {
  return wait_for(find, std::chrono::seconds(10));
}

std::string output_of(const RunningProgram& program) {
  std::string all;
  for (auto& line : program.output_lines()) all += line + "\n";
  return all;
}

int picture_count(const fs::path& docx) {
  auto document = read_docx(docx);
  int count = 0;
  for (auto& p : document["paragraphs"])
    for (auto& r : p["runs"]) count += static_cast<int>(r["pictures"].size());
  return count;
}

TEST(EndToEnd, ClicksInTheChosenWindowEndUpInTheSummary) {
  TempDir dir;
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "cwd");
  // Kept above the others, the target is the chooser's first entry however the main window
  // was raised by the clicks on it.
  TestWindow target(
      {.title = "e2etarget", .x = 960, .y = 60, .width = 280, .height = 220, .colour = 0x2a9d8f});
  keep_above(target.id());
  RunningProgram program(CLICKORY_PROGRAM, dir / "cwd", {{"HOME", (dir / "home").string()}});
  auto main_window = find_window("Clickory - Every Step on Record");
  ASSERT_TRUE(main_window);

  // The Start Desktop Mode button is the first "primary" red below the header.
  int x = 0, y = 0;
  ASSERT_TRUE(eventually_found(
      [&] { return find_colour(*main_window, 950, 750, 200, 0xDC, 0x26, 0x26, x, y); }));
  click_at(x + 30, y + 20);

  auto chooser = find_window("Select Target Window");
  ASSERT_TRUE(chooser) << "the chooser did not open";
  // "Start Monitoring" lies below the combo box; the chooser may still be laying itself out
  // when it first shows, so press again until it goes.
  for (int attempt = 0;
       attempt < 5 && !window_gone(*chooser, std::chrono::milliseconds(attempt ? 2000 : 300));
       ++attempt) {
    int cx = 0, cy = 0;
    client_origin(*chooser, cx, cy);
    click_at(cx + 200, cy + 98);
  }
  ASSERT_TRUE(program.wait_for_line("[INFO] Monitoring window: 'e2etarget' (" +
                                    std::to_string(target.id()) + ")"))
      << output_of(program);

  fs::path captures = dir / "home" / "Documents" / "Clickory" / "captures";
  int tx = 0, ty = 0;
  client_centre(target.id(), tx, ty);
  // The listeners come up a moment after the session is announced: click until one is heard.
  for (int attempt = 0; attempt < 5 && pngs_in(captures).empty(); ++attempt) {
    click_at(tx + 10 * attempt, ty);
    wait_for([&] { return !pngs_in(captures).empty(); }, std::chrono::seconds(3));
  }
  ASSERT_EQ(pngs_in(captures).size(), 1u) << output_of(program);
  click_at(tx + 40, ty + 30);
  ASSERT_TRUE(wait_for([&] { return pngs_in(captures).size() == 2; }, std::chrono::seconds(10)));

  ASSERT_TRUE(eventually_found(
      [&] { return find_colour(*main_window, 950, 750, 200, 0x10, 0xB9, 0x81, x, y); }));
  click_at(x + 30, y + 20);
  fs::path report = dir / "home" / "Documents" / "Clickory" / "Reports" / "session_summary.docx";
  ASSERT_TRUE(program.wait_for_line("[EXPORT] Saved to: " + report.string()));
  auto box = find_window("Export Complete");
  ASSERT_TRUE(box);
  request_close(*box);

  EXPECT_EQ(picture_count(report), 2) << "one picture per click";

  // Closing the window ends the process at once although the desktop session still listens.
  ASSERT_TRUE(window_gone(*box));
  request_close(*main_window);
  EXPECT_EQ(program.wait_exit(), 0);
}

// Closing the main window while the completion box is open takes the box with it: the
// report is saved, the program ends normally and no error about the box is printed.
TEST(EndToEnd, ClosingTheMainWindowOverAnOpenBoxIsQuiet) {
  TempDir dir;
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "cwd");
  RunningProgram program(CLICKORY_PROGRAM, dir / "cwd", {{"HOME", (dir / "home").string()}});
  auto main_window = find_window("Clickory - Every Step on Record");
  ASSERT_TRUE(main_window);
  int x = 0, y = 0;
  ASSERT_TRUE(eventually_found(
      [&] { return find_colour(*main_window, 950, 750, 200, 0x10, 0xB9, 0x81, x, y); }));
  click_at(x + 30, y + 20);
  ASSERT_TRUE(find_window("Export Complete")) << output_of(program);
  request_close(*main_window);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(output_of(program).find("Could not show message box"), std::string::npos) << output_of(program);
  EXPECT_TRUE(fs::is_regular_file(dir / "home" / "Documents" / "Clickory" / "Reports" / "session_summary.docx"));
}

}  // namespace
}  // namespace clickory::testing
