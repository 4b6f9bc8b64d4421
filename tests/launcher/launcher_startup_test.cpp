// The real clickory program started on the private desktop: which front end opens for each
// ui_config.json, what the console shows, the exit code once the window is closed, and the
// installed layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "program_runner.h"
#include "support/temp_dir.h"
#include "support/xvfb_session.h"
#include "util/export_test_support.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new XvfbSession(1280, 1024));

const std::string MAIN_TITLE = "Clickory - Every Step on Record";
const std::string RULE(60, '=');
const std::string FALLBACK = "[LAUNCHER] Falling back to the classic UI (Tk)...";

// A temporary home and working directory for one run of the program.
class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(cwd());
  }
  fs::path home() const { return dir_ / "home"; }
  fs::path cwd() const { return dir_ / "cwd"; }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  // The built program alone in a folder of its own: without the files the build puts beside
  // it, it reads ui_config.json from the working directory and finds no modern front end.
  fs::path bare_program() {
    fs::path program = dir_ / "bare" / fs::path(CLICKORY_PROGRAM).filename();
    if (!fs::exists(program)) {
      fs::create_directories(program.parent_path());
      fs::copy_file(CLICKORY_PROGRAM, program);
    }
    return program;
  }
  std::unique_ptr<RunningProgram> start(fs::path program = {}) {
    if (program.empty()) program = bare_program();
    return std::make_unique<RunningProgram>(program, cwd(),
                                            std::map<std::string, std::string>{{"HOME", home()}});
  }
  // Waits for the main window, closes it like the user does and returns the exit code.
  std::optional<int> close_main_window(RunningProgram& program) {
    auto window = find_window(MAIN_TITLE);
    EXPECT_TRUE(window) << "the main window did not open";
    if (!window) return std::nullopt;
    request_close(*window);
    return program.wait_exit();
  }

  TempDir dir_;
};

// The shared libraries the process has loaded whose file names contain any of `names`.
std::vector<std::string> loaded_libraries(pid_t pid, std::initializer_list<std::string_view> names) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::string file = fs::path(line.substr(line.find_last_of(' ') + 1)).filename().string();
    for (std::string_view name : names)
      if (file.find(name) != std::string::npos && std::find(found.begin(), found.end(), file) == found.end())
        found.push_back(file);
  }
  return found;
}

// The image, network and video libraries load when first used, not to show a window
// (where the build loads them that way).
void expect_no_export_libraries(pid_t pid) {
  if (!CLICKORY_LOADS_ON_FIRST_USE) return;
  EXPECT_EQ(loaded_libraries(pid, {"libvips", "libcurl", "libopenh264", "libavformat", "clickory_mp4"}),
            std::vector<std::string>{});
}

struct ConfigCase {
  const char* name;
  const char* content;  // nullptr: no file
  const char* banner_name;
  bool warns;
  bool tries_modern;
};

class FrontEndChoice : public ProgramRun, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(FrontEndChoice, BannerAndTheClassicWindowThatOpens) {
  const ConfigCase& c = GetParam();
  if (c.content) write(cwd() / "ui_config.json", c.content);
  auto program = start();
  EXPECT_EQ(close_main_window(*program), 0);
  auto lines = program->output_lines();
  size_t at = 0;
  if (c.warns) {
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("Warning: Could not load UI config: ")) << lines[0];
    at = 1;
  }
  ASSERT_GE(lines.size(), at + 7);
  EXPECT_EQ(lines[at + 0], RULE);
  EXPECT_EQ(lines[at + 1], "Clickory - Smart Documentation Tool");
  EXPECT_EQ(lines[at + 3], std::string("UI Framework: ") + c.banner_name);
  EXPECT_EQ(lines[at + 5], "");
  if (c.tries_modern) {
    EXPECT_EQ(lines[at + 6], "[LAUNCHER] Launching the modern UI (Qt)...");
    EXPECT_TRUE(lines[at + 7].starts_with("[ERROR] Could not load the modern UI (Qt): "))
        << lines[at + 7];
    EXPECT_NE(std::find(lines.begin(), lines.end(), FALLBACK), lines.end());
  } else {
    EXPECT_EQ(lines[at + 6], "[LAUNCHER] Launching the classic UI (Tk)...");
    EXPECT_EQ(std::find(lines.begin(), lines.end(), FALLBACK), lines.end());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Configs, FrontEndChoice,
    ::testing::Values(
        ConfigCase{"missing_file", nullptr, "TK", false, false},
        ConfigCase{"modern_in_mixed_case", R"({"ui_framework": "Qt"})", "QT", false, true},
        ConfigCase{"another_name", R"({"ui_framework": "gtk"})", "GTK", false, false},
        ConfigCase{"json_list", R"(["qt"])", "TK", true, false},
        ConfigCase{"broken_json", R"({"ui_framework": )", "TK", true, false},
        ConfigCase{"non_text_value", R"({"ui_framework": ["qt"]})", "TK", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramRun, CaptureDirectoryThatCannotBeMadeStopsTheStart) {
  write(dir_ / "not-a-folder", "x");
  auto program = std::make_unique<RunningProgram>(
      CLICKORY_PROGRAM, cwd(),
      std::map<std::string, std::string>{{"HOME", (dir_ / "not-a-folder").string()}});
  EXPECT_EQ(program->wait_exit(), 1);
  auto lines = program->output_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(
      lines[0].starts_with("[ERROR] Cannot start: the capture directory could not be prepared: "))
      << lines[0];
}

TEST_F(ProgramRun, BuiltProgramReadsTheShippedConfigBesideItself) {
  const fs::path built = fs::path(CLICKORY_PROGRAM).parent_path();
  for (const char* file : {"ui_config.json", "clickory.ico", "libclickory_modern.so"})
    EXPECT_TRUE(fs::is_regular_file(built / file)) << file;
  write(cwd() / "ui_config.json", R"({"ui_framework": "gtk"})");
  auto program = start(CLICKORY_PROGRAM);
  ASSERT_TRUE(find_window(MAIN_TITLE));
  expect_no_export_libraries(program->pid());
  EXPECT_EQ(close_main_window(*program), 0);
  auto lines = program->output_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[3], "UI Framework: GTK") << "the working directory's file was read";
}

TEST_F(ProgramRun, InstalledProgramReadsTheConfigBesideItself) {
  fs::path prefix = dir_ / "prefix";
  int status = -1;
  run_program({"cmake", "--install", CLICKORY_BUILD_DIR, "--prefix", prefix.string()}, &status);
  ASSERT_EQ(status, 0);
  fs::path app = prefix / "lib" / "clickory";
  for (const char* file :
       {"clickory", "ui_config.json", "clickory.ico", "clickory.png", "libclickory_modern.so"})
    EXPECT_TRUE(fs::is_regular_file(app / file)) << file;
  if (CLICKORY_MP4_MODULE) {
    EXPECT_TRUE(fs::is_regular_file(app / "libclickory_mp4.so"));
  }
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "applications" / "clickory.desktop"));
  ASSERT_TRUE(fs::is_symlink(prefix / "bin" / "clickory"));
  EXPECT_EQ(fs::canonical(prefix / "bin" / "clickory"), fs::canonical(app / "clickory"));

  // The working directory's file must be ignored once the program has its own.
  write(app / "ui_config.json", R"({"ui_framework": "Qt"})");
  write(cwd() / "ui_config.json", R"({"ui_framework": "gtk"})");
  auto program = start(prefix / "bin" / "clickory");
  ASSERT_TRUE(find_window(MAIN_TITLE));
  expect_no_export_libraries(program->pid());
  EXPECT_EQ(close_main_window(*program), 0);
  auto lines = program->output_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "UI Framework: QT");
  EXPECT_TRUE(program->wait_for_line("[LAUNCHER] Starting Clickory with the modern UI (Qt)...",
                                     std::chrono::seconds(0)));
  EXPECT_FALSE(program->wait_for_line(FALLBACK, std::chrono::seconds(0)));
}

}  // namespace
}  // namespace clickory::testing
