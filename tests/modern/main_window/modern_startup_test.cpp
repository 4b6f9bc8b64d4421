// The real program with the modern front end chosen, on the private desktop: the plugin
// loads and its window maps (and looks as it should), and every way Qt can be unusable
// ends in the classic window, with exit code 0 once it is closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "imaging/png_file.h"
#include "launcher/program_runner.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/xvfb_session.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new XvfbSession(1280, 1024));

const std::string MAIN_TITLE = "Clickory - Every Step on Record";
const std::string MODERN_STARTED = "[LAUNCHER] Starting Clickory with the modern UI (Qt)...";
const std::string LOAD_ERROR = "[ERROR] Could not load the modern UI (Qt): ";
const std::string FALLBACK = "[LAUNCHER] Falling back to the classic UI (Tk)...";

// The program laid out as installed, with the modern front end chosen.
class ModernStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"app", "home", "cwd"}) fs::create_directories(dir_ / d);
    const fs::path built = fs::path(CLICKORY_PROGRAM).parent_path();
    for (const char* file : {"clickory", "libclickory_modern.so", "clickory.ico"})
      fs::copy_file(built / file, dir_ / "app" / file);
    std::ofstream(dir_ / "app" / "ui_config.json") << R"({"ui_framework": "qt"})";
  }
  std::unique_ptr<RunningProgram> start(std::map<std::string, std::string> env = {}) {
    env["HOME"] = (dir_ / "home").string();
    return std::make_unique<RunningProgram>(dir_ / "app" / "clickory", dir_ / "cwd", env);
  }
  static bool has_line_starting(const RunningProgram& p, const std::string& start,
                                const std::string& containing = "") {
    auto lines = p.output_lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.starts_with(start) && l.find(containing) != std::string::npos;
    });
  }
  static std::string output(const RunningProgram& p) {
    std::string all;
    for (auto& l : p.output_lines()) all += l + "\n";
    return all;
  }

  TempDir dir_;
};

struct Rgb {
  std::uint8_t r, g, b;
};

// Colours the window must show somewhere below the given client row: the header, the
// checked radio, the action buttons, the Browse buttons.
struct Swatch {
  const char* what;
  Rgb colour;
  int from_y;
};

TEST_F(ModernStartUp, WindowMapsLooksRightAndClosesWithExitZero) {
  auto program = start();
  auto window = find_window(MAIN_TITLE, std::chrono::seconds(20));
  ASSERT_TRUE(window) << output(*program);
  EXPECT_TRUE(program->wait_for_line(MODERN_STARTED, std::chrono::seconds(0)));
  EXPECT_FALSE(program->wait_for_line(FALLBACK, std::chrono::seconds(0)));

  auto rect = platform::current()->get_window_rect(*window);
  ASSERT_TRUE(rect);
  int left = 0, top = 0;
  client_origin(*window, left, top);
  // 950 wide, or wider where the fonts here need it to show the buttons whole.
  const int width = rect->right - left - (left - rect->left), height = 750;
  EXPECT_GE(width, 950);
  int x = 0, y = 0;
  for (const Swatch& s : {Swatch{"header", {0xDC, 0x26, 0x26}, 0},
                          Swatch{"checked radio", {0xDC, 0x26, 0x26}, 110},
                          Swatch{"preview button", {0x28, 0xa7, 0x45}, 0},
                          Swatch{"export button", {0x1E, 0x3A, 0x8A}, 0},
                          Swatch{"browse buttons", {0x49, 0x50, 0x57}, 0},
                          Swatch{"content background", {0xf5, 0xf5, 0xf5}, 100}}) {
    bool found = eventually([&] {
      return find_colour(*window, width, height, s.from_y, s.colour.r, s.colour.g, s.colour.b,
                         x, y);
    });
    EXPECT_TRUE(found) << s.what;
  }
  // Centred on the screen, frame included.
  EXPECT_NEAR((rect->left + rect->right) / 2, 640, 4);
  EXPECT_NEAR((rect->top + rect->bottom) / 2, 512, 16);

  // Kept for a look by eye beside the build.
  auto picture = platform::current()->open_screen_grabber()->grab(left, top, width, height);
  imaging::write_png(picture, fs::path(SCREENSHOT_DIR) / "modern_main_window.png");

  request_close(*window);
  EXPECT_EQ(program->wait_exit(), 0) << output(*program);
}

TEST_F(ModernStartUp, MissingIconStillOpensTheWindow) {
  fs::remove(dir_ / "app" / "clickory.ico");
  auto program = start();
  auto window = find_window(MAIN_TITLE, std::chrono::seconds(20));
  ASSERT_TRUE(window) << output(*program);
  EXPECT_TRUE(program->wait_for_line(MODERN_STARTED, std::chrono::seconds(0)));
  request_close(*window);
  EXPECT_EQ(program->wait_exit(), 0);
}

struct BrokenQt {
  const char* name;
  std::map<std::string, std::string> env;  // "{broken}" stands for a folder of broken libraries
  const char* reason;                      // part of the load error line
};

class UnusableQt : public ModernStartUp, public ::testing::WithParamInterface<BrokenQt> {};

TEST_P(UnusableQt, ClassicWindowOpensAndExitIsZero) {
  const fs::path broken = dir_ / "broken";
  fs::create_directories(broken);
  std::ofstream(broken / "libQt6Widgets.so.6") << "not a library";
  std::map<std::string, std::string> env;
  for (auto [name, value] : GetParam().env) {
    if (value == "{broken}") value = broken.string();
    env[name] = value;
  }
  auto program = start(env);
  auto window = find_window(MAIN_TITLE, std::chrono::seconds(20));
  ASSERT_TRUE(window) << output(*program);
  EXPECT_TRUE(program->wait_for_line(FALLBACK));
  EXPECT_TRUE(has_line_starting(*program, LOAD_ERROR, GetParam().reason)) << output(*program);
  EXPECT_FALSE(program->wait_for_line(MODERN_STARTED, std::chrono::seconds(0)));
  request_close(*window);
  EXPECT_EQ(program->wait_exit(), 0) << output(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableQt,
    ::testing::Values(BrokenQt{"qt_library_broken", {{"LD_LIBRARY_PATH", "{broken}"}},
                               "libQt6Widgets.so.6"},
                      BrokenQt{"no_such_platform_plugin", {{"QT_QPA_PLATFORM", "nosuch"}},
                               "no Qt platform plugin \"nosuch\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModernStartUp, NoDisplayEndsWithAMessageNotAnAbort) {
  auto program = start({{"DISPLAY", ""}});
  auto code = program->wait_exit(std::chrono::seconds(20));
  ASSERT_TRUE(code) << "ended by a signal\n" << output(*program);
  EXPECT_NE(*code, 0);
  EXPECT_TRUE(has_line_starting(*program, LOAD_ERROR, "DISPLAY is not set")) << output(*program);
  EXPECT_TRUE(program->wait_for_line(FALLBACK, std::chrono::seconds(0)));
}

}  // namespace
}  // namespace clickory::testing
