// The command line's own pieces: the parse, the progress texts, stop requests through the
// fake terminal, and the sidecar reader.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/progress_display.h"
#include "cli/stop_requests.h"
#include "common/cancellation.h"
#include "common/console.h"
#include "platform/fake/fake_terminal.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/export_pictures.h"
#include "util/export_test_support.h"
#include "util/message_boxes.h"
#include "util/progress.h"
#include "util/session_exporter.h"
#include "util/sidecar.h"
#include "util/video_exporter.h"

namespace clickory::cli {
namespace {

namespace fs = std::filesystem;

struct ParseResult {
  Parsed parsed;
  std::string out, err;
};

ParseResult parse(std::vector<std::string> args) {
  args.insert(args.begin(), "clickory");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
  return {parsed, out.str(), err.str()};
}

TEST(CommandLineTest, OptionsReachTheirCommand) {
  auto summary = parse({"export", "summary", "d", "--ai", "--model", "m", "--limit", "4",
                        "--context", "c", "-o", "x"});
  ASSERT_TRUE(summary.parsed.command);
  auto s = std::get<SummaryOptions>(*summary.parsed.command);
  EXPECT_EQ(s.dir, "d");
  EXPECT_TRUE(s.ai);
  EXPECT_EQ(s.model, "m");
  EXPECT_EQ(s.limit, 4);
  EXPECT_EQ(s.context, "c");
  EXPECT_EQ(s.output, "x");

  auto defaults = std::get<SummaryOptions>(*parse({"export", "summary", "d"}).parsed.command);
  EXPECT_FALSE(defaults.ai);
  EXPECT_EQ(defaults.model, "qwen2-vl");
  EXPECT_FALSE(defaults.limit);
  EXPECT_FALSE(defaults.output);

  auto a = std::get<AnimationOptions>(
      *parse({"export", "animation", "d", "--format", "mp4", "--duration", "0.5"}).parsed.command);
  EXPECT_EQ(a.format, "mp4");
  EXPECT_DOUBLE_EQ(a.duration, 0.5);
  EXPECT_EQ(std::get<AnalysisOptions>(*parse({"export", "analysis", "d"}).parsed.command).model,
            "llava:13b");

  auto desktop = std::get<RecordDesktopOptions>(
      *parse({"record", "desktop", "--window", "Calc", "--mode", "always", "--no-marker", "--no-captions"})
           .parsed.command);
  EXPECT_EQ(desktop.window, "Calc");
  EXPECT_EQ(desktop.mode, "always");
  EXPECT_FALSE(desktop.marker);
  EXPECT_FALSE(desktop.captions);
  auto plain = std::get<RecordDesktopOptions>(*parse({"record", "desktop", "--window", "C"}).parsed.command);
  EXPECT_TRUE(plain.marker);
  EXPECT_TRUE(plain.captions);
  auto web = std::get<RecordWebOptions>(*parse({"record", "web", "--until-driver-exits"}).parsed.command);
  EXPECT_TRUE(web.until_driver_exits);
  EXPECT_TRUE(web.captions);
  EXPECT_FALSE(std::get<RecordWebOptions>(*parse({"record", "web", "--no-captions"}).parsed.command).captions);
}

TEST(CommandLineTest, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // expected in standard output
    std::string err;  // expected in standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, EXIT_OK, "Usage: clickory [OPTIONS] SUBCOMMAND", ""},
      {{"--version"}, EXIT_OK, "clickory 1.0", ""},
      {{"export", "--help"}, EXIT_OK, "analysis", ""},
      {{"export", "summary", "--help"}, EXIT_OK, "--context TEXT", ""},
      {{"export", "animation", "-h"}, EXIT_OK, "--duration SECONDS", ""},
      {{"record", "web", "--help"}, EXIT_OK, "--until-driver-exits", ""},
      {{"record", "desktop", "--help"}, EXIT_OK, "--window TITLE", ""},
      {{"record"}, EXIT_USAGE, "", "Run 'clickory record --help' for more information."},
      {{"record", "desktop"}, EXIT_USAGE, "", "--window is required"},
      {{"record", "desktop", "--window", "x", "--mode", "none"}, EXIT_USAGE, "", "--mode"},
      {{"export", "summary", "d", "--limit", "-3"}, EXIT_USAGE, "", "--limit"},
      {{"export", "animation", "d", "--duration", "1000"}, EXIT_USAGE, "", "--duration"},
      {{"export", "summary", "d", "e"}, EXIT_USAGE, "", "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    ParseResult r = parse(c.args);
    EXPECT_FALSE(r.parsed.command);
    EXPECT_EQ(r.parsed.exit_status, c.status);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.status == EXIT_USAGE) {
      EXPECT_EQ(r.err.rfind("clickory: ", 0), 0u) << r.err;
    }
  }
}

TEST(ProgressTextTest, BarCountAndTimeLeft) {
  EXPECT_EQ(progress_bar_text("summary", 0, 4, std::nullopt, 8),
            "summary [........] 0/4 estimating time left");
  EXPECT_EQ(progress_bar_text("summary", 1, 4, 90.4, 8), "summary [##......] 1/4 about 1:30 left");
  EXPECT_EQ(progress_bar_text("gif", 4, 4, 0.0, 8), "gif [########] 4/4 about 0:00 left");
  EXPECT_EQ(time_left_text(3725.0), "about 1:02:05 left");
  EXPECT_FALSE(estimate_seconds_left(0, 10, 5.0));
  EXPECT_DOUBLE_EQ(*estimate_seconds_left(2, 10, 5.0), 20.0);
}

TEST(ProgressDisplayTest, OffATerminalEachFinishedItemIsOneLine) {
  testing::ConsoleCapture console;
  {
    ProgressDisplay display("report", false);
    util::set_progress_handler([&](const util::ProgressStep& s) { display.on_step(s); });
    util::report_progress(0, 2);
    util::report_progress(1, 2, "a.png");
    util::report_progress(2, 2, "b.png");
    util::set_progress_handler(nullptr);
  }
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"[PROGRESS] 1/2 a.png", "[PROGRESS] 2/2 b.png"}));
}

TEST(ProgressDisplayTest, OnATerminalTheBarStepsAsideForConsoleLines) {
  auto clock = std::make_shared<ManualClock>(WallTime{} + std::chrono::hours(1000));
  set_clock(clock);
  std::FILE* bar = std::tmpfile();
  ASSERT_NE(bar, nullptr) << "no temporary file";
  {
    ProgressDisplay display("gif", true, bar);
    clock->advance(10);
    display.on_step({1, 3, "a.png"});
    console::line("[GIF EXPORT] Added frame 2/3: b.png");
  }
  set_clock(nullptr);
  std::rewind(bar);
  char text[512] = {0};
  std::fread(text, 1, sizeof text - 1, bar);
  std::fclose(bar);
  std::string shown(text);
  std::string drawn = "\r\x1b[Kgif [##########....................] 1/3 about 0:20 left";
  EXPECT_EQ(shown, drawn + "\r\x1b[K" + drawn + "\r\x1b[K")
      << "drawn, cleared for the line, drawn, cleared";
}

// A pass before the export's own (the search for sensitive text) is named on its lines and
// its bar, and the export's estimate starts afresh after it.
TEST(ProgressDisplayTest, APassOfItsOwnIsNamedAndTimedApart) {
  const std::string phase = util::SENSITIVE_TEXT_PHASE;
  testing::ConsoleCapture console;
  {
    ProgressDisplay display("report", false);
    display.on_step({0, 2, "", phase});
    display.on_step({1, 2, "", phase});
    display.on_step({1, 2, "a.png", ""});
  }
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[PROGRESS] 1/2 finding sensitive text",
                                                       "[PROGRESS] 1/2 a.png"}));
  auto clock = std::make_shared<ManualClock>(WallTime{} + std::chrono::hours(1000));
  set_clock(clock);
  std::FILE* bar = std::tmpfile();
  ASSERT_NE(bar, nullptr) << "no temporary file";
  {
    ProgressDisplay display("report", true, bar);
    clock->advance(30);
    display.on_step({1, 2, "", phase});  // 30 s for one picture of two
    display.on_step({0, 3, "", ""});     // the report starts: no estimate yet
    clock->advance(2);
    display.on_step({1, 3, "a.png", ""});
  }
  set_clock(nullptr);
  std::rewind(bar);
  char text[1024] = {0};
  std::fread(text, 1, sizeof text - 1, bar);
  std::fclose(bar);
  EXPECT_EQ(
      std::string(text),
      "\r\x1b[Kreport (finding sensitive text) [###############...............] 1/2 about 0:30 left"
      "\r\x1b[Kreport [..............................] 0/3 estimating time left"
      "\r\x1b[Kreport [##########....................] 1/3 about 0:04 left\r\x1b[K");
}

TEST(StopRequestTest, RequestsCancelWorkAndChooseTheExitStatus) {
  auto terminal = std::make_shared<platform::FakeTerminal>();
  platform::set_terminal(terminal);
  for (auto [request, status] : {std::pair{platform::StopRequest::interrupt, EXIT_INTERRUPTED},
                                 std::pair{platform::StopRequest::terminate, EXIT_TERMINATED}}) {
    StopRequests stops;
    stops.install();
    EXPECT_FALSE(stops.wait_for(0.01));
    util::report_progress(0, 1);  // no request yet: nothing raised
    ASSERT_TRUE(terminal->send_stop_request(request));
    EXPECT_TRUE(stops.wait_for(5));
    EXPECT_EQ(stops.exit_status(), status);
    EXPECT_THROW(util::report_progress(1, 1), WorkCancelled);
    clear_cancellation();
  }
  platform::set_terminal(nullptr);
}

// Cancelled after the first item, each export unwinds and leaves neither its file nor a
// temporary one.
TEST(CancelledExportTest, NothingIsLeftBehind) {
  testing::TempDir tmp;
  std::vector<ScreenshotRecord> records;
  for (int i = 0; i < 3; ++i) {
    fs::path shot = tmp / ("shot_" + std::to_string(i) + ".png");
    testing::write_solid_png(shot, 64, 48, 10, 20, 30 * i);
    records.push_back({shot.string()});
  }
  fs::path out = tmp / "out";
  fs::create_directories(out);
  util::set_message_box_handler([](util::BoxKind, const std::string&, const std::string&) {});
  util::set_progress_handler([](const util::ProgressStep& step) {
    if (step.done == 1) request_cancellation();
  });
  const std::vector<std::pair<std::string, std::function<void()>>> exports = {
      {"report", [&] { util::export_with_descriptions(records, out.string(), "r"); }},
      {"gif", [&] { util::export_screenshots_as_video(records, out.string(), "a", 1.0, "gif"); }},
      {"mp4", [&] { util::export_screenshots_as_video(records, out.string(), "v", 1.0, "mp4"); }},
      {"summary",
       [&] { util::export_session_summary(tmp.path().string(), (out / "s.docx").string()); }},
  };
  for (const auto& [name, run] : exports) {
    SCOPED_TRACE(name);
    if (name == "mp4" && !util::mp4_export_available()) continue;
    EXPECT_THROW(run(), WorkCancelled);
    EXPECT_TRUE(fs::is_empty(out));
    clear_cancellation();
  }
  util::set_progress_handler(nullptr);
  util::set_message_box_handler(nullptr);
}

TEST(SidecarTest, OnlyAGoodSidecarGivesText) {
  testing::TempDir tmp;
  fs::path image = tmp / "shot.png";
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nothing: no sidecar
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"good", R"({"extracted_text": "Click Save\nthen Close", "other": 1})",
       "Click Save\nthen Close"},
      {"missing", std::nullopt, ""},
      {"not JSON", "extracted_text: yes", ""},
      {"not an object", R"(["extracted_text"])", ""},
      {"member missing", R"({"text": "x"})", ""},
      {"member not text", R"({"extracted_text": 12})", ""},
      {"not UTF-8", "{\"extracted_text\": \"\xff\"}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tmp / "shot.json");
    if (c.content) std::ofstream(tmp / "shot.json") << *c.content;
    EXPECT_EQ(util::read_sidecar_text(image), c.expected);
  }
  std::ofstream(tmp / "shot.png.json") << R"({"extracted_text": "added, not replaced"})";
  fs::remove(tmp / "shot.json");
  EXPECT_EQ(util::read_sidecar_text(image), "");
  fs::create_directory(tmp / "shot.json");
  EXPECT_EQ(util::read_sidecar_text(image), "") << "a folder of that name";
}

}  // namespace
}  // namespace clickory::cli
