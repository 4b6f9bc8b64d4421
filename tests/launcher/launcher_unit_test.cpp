// The start-up without a display: the front-end choice read from ui_config.json, the banner,
// and the modern front end's library loaded, failing to load or failing to start.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "launcher/banner.h"
#include "launcher/modern_front_end.h"
#include "launcher/resources.h"
#include "launcher/start_up.h"
#include "launcher/ui_config.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace clickory::launcher {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ConsoleCapture;
using clickory::testing::ScopedEnv;
using clickory::testing::TempDir;

const std::string WARNING = "Warning: Could not load UI config: ";

// The test program has no ui_config.json beside it, so the working directory is the
// resource directory, as in a development run.
class InWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(old_); }
  void write_config(const std::string& text) { std::ofstream(dir_ / "ui_config.json") << text; }

  TempDir dir_;
  fs::path old_;
};

struct ConfigCase {
  const char* name;
  const char* content;  // nullptr: no file
  const char* expected;
  bool warns;
};

class ConfigChoice : public InWorkingDirectory, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigChoice, GivesTheNameOrTheDefault) {
  const ConfigCase& c = GetParam();
  if (c.content) write_config(c.content);
  ConsoleCapture console;
  EXPECT_EQ(load_ui_config(), c.expected);
  auto warnings = console.lines_starting(WARNING);
  EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u);
  EXPECT_EQ(console.lines().size(), warnings.size()) << "nothing else is printed";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigChoice,
    ::testing::Values(ConfigCase{"missing_file", nullptr, "tk", false},
                      ConfigCase{"modern_in_mixed_case", R"({"ui_framework": "Qt"})", "Qt", false},
                      ConfigCase{"another_name", R"({"ui_framework": "wx", "other": 1})", "wx",
                                 false},
                      ConfigCase{"member_missing", R"({"theme": "dark"})", "tk", false},
                      ConfigCase{"number_value", R"({"ui_framework": 5})", "tk", false},
                      ConfigCase{"null_value", R"({"ui_framework": null})", "tk", false},
                      ConfigCase{"json_list", R"(["qt"])", "tk", true},
                      ConfigCase{"broken_json", R"({"ui_framework": "qt")", "tk", true},
                      ConfigCase{"empty_file", "", "tk", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CaptionSwitchCase {
  const char* name;
  const char* content;  // nullptr: no file
  bool captions;
};

class CaptionSwitch : public InWorkingDirectory, public ::testing::WithParamInterface<CaptionSwitchCase> {};

// Only an explicit false turns captions off; the start-up already warned about a bad file.
TEST_P(CaptionSwitch, OnUnlessExplicitlyFalse) {
  const CaptionSwitchCase& c = GetParam();
  if (c.content) write_config(c.content);
  ConsoleCapture console;
  EXPECT_EQ(load_step_captions(), c.captions);
  EXPECT_TRUE(console.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, CaptionSwitch,
    ::testing::Values(CaptionSwitchCase{"missing_file", nullptr, true},
                      CaptionSwitchCase{"member_missing", R"({"ui_framework": "qt"})", true},
                      CaptionSwitchCase{"off", R"({"ui_framework": "qt", "step_captions": false})", false},
                      CaptionSwitchCase{"on", R"({"step_captions": true})", true},
                      CaptionSwitchCase{"text_false", R"({"step_captions": "false"})", true},
                      CaptionSwitchCase{"zero", R"({"step_captions": 0})", true},
                      CaptionSwitchCase{"broken_json", R"({"step_captions": false)", true},
                      CaptionSwitchCase{"json_list", R"([false])", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InWorkingDirectory, UnreadableConfigWarnsWithTheReason) {
  fs::create_directory(dir_ / "ui_config.json");
  ConsoleCapture console;
  EXPECT_EQ(load_ui_config(), "tk");
  auto warnings = console.lines_starting(WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("ui_config.json"), std::string::npos) << warnings[0];
}

// Files that would block start-up (a FIFO nobody writes), never end (a device) or fill the
// memory are refused unread, with the warning.
TEST_F(InWorkingDirectory, SpecialOrHugeConfigIsRefusedUnread) {
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"is not a regular file", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"is not a regular file", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"larger than 1 MiB", [](const fs::path& p) { std::ofstream(p) << std::string(1024 * 1024 + 1, ' '); }},
  };
  for (const auto& [reason, make] : cases) {
    fs::remove(dir_ / "ui_config.json");
    make(dir_ / "ui_config.json");
    ConsoleCapture console;
    EXPECT_EQ(load_ui_config(), "tk");
    auto warnings = console.lines_starting(WARNING);
    ASSERT_EQ(warnings.size(), 1u) << reason;
    EXPECT_NE(warnings[0].find(reason), std::string::npos) << warnings[0];
  }
}

TEST_F(InWorkingDirectory, ResourcePathIsAbsoluteInTheWorkingDirectory) {
  EXPECT_EQ(get_resource_path("clickory.ico"), fs::absolute(dir_ / "clickory.ico"));
  EXPECT_TRUE(get_resource_path("clickory.ico").is_absolute());
}

TEST(ModernName, ComparedWithoutCase) {
  EXPECT_TRUE(is_modern_ui("qt"));
  EXPECT_TRUE(is_modern_ui("QT"));
  EXPECT_TRUE(is_modern_ui("qT"));
  EXPECT_FALSE(is_modern_ui("tk"));
  EXPECT_FALSE(is_modern_ui("qt5"));
  EXPECT_FALSE(is_modern_ui(""));
}

TEST(Banner, RulesProductLineAndUpperCaseName) {
  ConsoleCapture console;
  print_banner("Qt");
  const std::string rule(60, '=');
  EXPECT_EQ(console.lines(), (std::vector<std::string>{rule, "Clickory - Smart Documentation Tool",
                                                       rule, "UI Framework: QT", rule, ""}));
}

// A name from the file cannot forge lines, hide itself or flood the console.
TEST(Banner, ControlCharactersEscapedAndLongNamesCut) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("qt\x1b[2K\r\n[ERROR] fake\0!", 22), "QT\\x1B[2K\\r\\n[ERROR] FAKE\\x00!"},
      {std::string(1000000, 'a'), std::string(40, 'A') + "..."},
  };
  for (const auto& [name, shown] : cases) {
    ConsoleCapture console;
    print_banner(name);
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "UI Framework: " + shown);
  }
}

// The start-up with a classic front end that only counts its runs.
class StartUp : public InWorkingDirectory {
 protected:
  int run(const fs::path& library) {
    FrontEnds front_ends{[this] { ++classic_runs_; }, library};
    char arg0[] = "clickory";
    char* argv[] = {arg0, nullptr};
    return run_start_up(front_ends, 1, argv);
  }
  // The lines after the banner.
  std::vector<std::string> after_banner(const ConsoleCapture& console) {
    auto lines = console.lines();
    return {lines.begin() + 6, lines.end()};
  }
  fs::path stub(const char* file) { return fs::path(STUB_DIR) / file; }

  int classic_runs_ = 0;
};

TEST_F(StartUp, ClassicByDefault) {
  ConsoleCapture console;
  EXPECT_EQ(run(stub("libstub_modern_ok.so")), 0);
  EXPECT_EQ(classic_runs_, 1);
  EXPECT_EQ(after_banner(console),
            std::vector<std::string>{"[LAUNCHER] Launching the classic UI (Tk)..."});
}

TEST_F(StartUp, ModernRunsTheLibraryAndReturnsZero) {
  write_config(R"({"ui_framework": "QT"})");
  ScopedEnv marker("STUB_MARKER", (dir_ / "ran").string());
  ConsoleCapture console;
  EXPECT_EQ(run(stub("libstub_modern_ok.so")), 0);
  EXPECT_TRUE(fs::exists(dir_ / "ran"));
  EXPECT_EQ(classic_runs_, 0);
  EXPECT_EQ(console.lines()[3], "UI Framework: QT");
  EXPECT_EQ(after_banner(console),
            std::vector<std::string>{"[LAUNCHER] Launching the modern UI (Qt)..."});
}

TEST_F(StartUp, MissingLibraryFallsBackWithTheLoaderText) {
  write_config(R"({"ui_framework": "qt"})");
  ConsoleCapture console;
  EXPECT_EQ(run(dir_ / "libclickory_modern.so"), 0);
  EXPECT_EQ(classic_runs_, 1);
  auto lines = after_banner(console);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[LAUNCHER] Launching the modern UI (Qt)...");
  const std::string load_error = "[ERROR] Could not load the modern UI (Qt): ";
  ASSERT_TRUE(lines[1].starts_with(load_error)) << lines[1];
  EXPECT_NE(lines[1].find("cannot open shared object file"), std::string::npos)
      << "the loader's own text";
  EXPECT_EQ(lines[2], "Traceback (most recent call last):");
  EXPECT_EQ(lines[lines.size() - 3], "LibraryLoadError: " + lines[1].substr(load_error.size()));
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "[LAUNCHER] Falling back to the classic UI (Tk)...");
}

TEST_F(StartUp, LibraryWithoutTheEntryIsALoadFailure) {
  write_config(R"({"ui_framework": "qt"})");
  ConsoleCapture console;
  EXPECT_EQ(run(stub("libstub_no_entry.so")), 0);
  EXPECT_EQ(classic_runs_, 1);
  auto lines = after_banner(console);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("[ERROR] Could not load the modern UI (Qt): ")) << lines[1];
  EXPECT_NE(lines[1].find("clickory_modern_main"), std::string::npos) << lines[1];
}

TEST_F(StartUp, RefusedCheckIsALoadFailureAndTheEntryNeverRuns) {
  write_config(R"({"ui_framework": "qt"})");
  ScopedEnv marker("STUB_MARKER", (dir_ / "ran").string());
  ConsoleCapture console;
  EXPECT_EQ(run(stub("libstub_modern_refuses.so")), 0);
  EXPECT_EQ(classic_runs_, 1);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
  auto lines = after_banner(console);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "[ERROR] Could not load the modern UI (Qt): no usable display");
  EXPECT_EQ(lines[lines.size() - 3], "LibraryLoadError: no usable display");
  EXPECT_EQ(lines.back(), "[LAUNCHER] Falling back to the classic UI (Tk)...");
}

TEST_F(StartUp, FailureWhileStartingFallsBackWithItsTrace) {
  write_config(R"({"ui_framework": "qt"})");
  ConsoleCapture console;
  EXPECT_EQ(run(stub("libstub_modern_fails.so")), 0);
  EXPECT_EQ(classic_runs_, 1);
  auto lines = after_banner(console);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Error launching Qt UI: could not create the main window");
  EXPECT_EQ(lines[2], "Traceback (most recent call last):");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  in QtMainWindow::QtMainWindow"), lines.end());
  EXPECT_EQ(lines[lines.size() - 3], "StartError: could not create the main window");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "[LAUNCHER] Falling back to the classic UI (Tk)...");
}

}  // namespace
}  // namespace clickory::launcher
