// The classic main window on the private desktop, driven through Tk as a user drives it:
// buttons invoked, real clicks and wheel notches through XTEST, the dialogs replaced.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "gui/launcher.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/fake_desktop_mode.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tracker/screenshot.h"
#include "util/export_test_support.h"
#include "util/message_boxes.h"

// clang-format off
// Xlib last: its macros (None, Status) clash with gtest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace clickory::gui {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ConsoleCapture;
using clickory::testing::eventually;
using clickory::testing::TempDir;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 1024));

struct Box {
  util::BoxKind kind;
  std::string title, text;
};

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir();
    setenv("HOME", home_->path().c_str(), 1);
    tracker::initialize_capture_settings();
  }

  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(cwd_.path());
    util::set_message_box_handler(
        [this](util::BoxKind kind, const std::string& title, const std::string& text) {
          std::lock_guard lock(boxes_mutex_);
          boxes_.push_back({kind, title, text});
        });
  }

  void TearDown() override {
    tk_.reset();
    util::set_message_box_handler(nullptr);
    fs::current_path(old_cwd_);
  }

  Services services() {
    Services s = default_services();
    s.choose_folder = [this](tk::Interpreter&) { return next_folder_; };
    s.choose_report_path = [this](tk::Interpreter&) { return next_report_; };
    s.desktop_mode = [this](const modes::DesktopModeRequest& request) {
      if (fail_mode_) throw std::runtime_error("boom");
      desktop_.start(request);
      ++desktop_runs_;
    };
    s.stop_desktop_mode = [this] { return desktop_.stop(); };
    s.desktop_mode_status = [this] { return desktop_.status(); };
    s.web_mode = [this] {
      ++web_runs_;
      web_body_();
    };
    s.stop_web_modes = [this] {
      ++web_stops_;
      web_release_.count_down();
    };
    s.web_mode_status = [this] {
      std::lock_guard lock(web_mutex_);
      return web_status_;
    };
    return s;
  }

  void open() {
    tk_ = std::make_unique<tk::Interpreter>();
    w_ = build_main_window(*tk_, services());
    tk_->update();
  }

  // Processes events until `done` holds.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!tk_->do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::string call(std::initializer_list<tk::Word> words) { return tk_->call(words); }
  int number(std::initializer_list<tk::Word> words) { return std::stoi(call(words)); }
  std::string folder_field() { return call({w_.folder_entry, "get"}); }
  void set_field(const std::string& entry, const std::string& text) {
    call({entry, "delete", 0, "end"});
    call({entry, "insert", 0, text});
  }
  // Root position of a widget's centre, once the window is on screen.
  void centre_of(const std::string& widget, int& x, int& y) {
    ASSERT_TRUE(pump_until([&] { return call({"winfo", "viewable", widget}) == "1"; }));
    x = number({"winfo", "rootx", widget}) + number({"winfo", "width", widget}) / 2;
    y = number({"winfo", "rooty", widget}) + number({"winfo", "height", widget}) / 2;
  }
  double view_top() {
    return std::stod(call({w_.canvas, "yview"}).substr(0, call({w_.canvas, "yview"}).find(' ')));
  }
  std::vector<Box> boxes() {
    std::lock_guard lock(boxes_mutex_);
    return boxes_;
  }

  static inline TempDir* home_ = nullptr;
  TempDir cwd_;
  fs::path old_cwd_;
  std::unique_ptr<tk::Interpreter> tk_;
  MainWindow w_;
  std::optional<std::string> next_folder_, next_report_;
  std::atomic<int> desktop_runs_{0}, web_runs_{0}, web_stops_{0};
  clickory::testing::FakeDesktopMode desktop_;
  std::function<void()> web_body_ = [] {};
  std::latch web_release_{1};
  std::mutex web_mutex_;
  web::WebModeStatus web_status_;
  std::atomic<bool> fail_mode_{false};
  std::mutex boxes_mutex_;
  std::vector<Box> boxes_;
};

TEST_F(MainWindowTest, FixedSizeTitledWindow) {
  open();
  EXPECT_EQ(call({"wm", "title", "."}), "Clickory - Every Step on Record");
  EXPECT_EQ(call({"wm", "resizable", "."}), "0 0");
  ASSERT_TRUE(pump_until([&] { return call({"winfo", "viewable", "."}) == "1"; }));
  EXPECT_EQ(number({"winfo", "width", "."}), 950);
  EXPECT_EQ(number({"winfo", "height", "."}), 750);
  EXPECT_EQ(number({"winfo", "height", ".header"}), 85);
  EXPECT_EQ(call({".", "cget", "-bg"}), "#f5f5f5");
}

TEST_F(MainWindowTest, TextsAsWritten) {
  open();
  const std::string dash = "\xE2\x80\x94";
  EXPECT_EQ(call({w_.mode_radios[0], "cget", "-text"}), "Focused Window Only");
  EXPECT_EQ(call({w_.mode_radios[1], "cget", "-text"}), "Entire Screen");
  EXPECT_EQ(call({w_.mode_radios[2], "cget", "-text"}), "No Screenshots");
  std::string row = w_.mode_radios[0].substr(0, w_.mode_radios[0].rfind('.'));
  EXPECT_EQ(call({row + ".description", "cget", "-text"}),
            "  " + dash + "  Capture only the active window");
  EXPECT_EQ(call({w_.marker_check, "cget", "-text"}),
            "Show red click marker on mouse clicks (Desktop mode)");
  EXPECT_EQ(call({w_.report_hint, "cget", "-text"}),
            "Default: " + (home_->path() / "Documents" / "Clickory" / "Reports").string());
  EXPECT_EQ(call({w_.report_entry, "get"}), "session_summary.docx");
  EXPECT_EQ(folder_field(), tracker::get_capture_directory());
  EXPECT_TRUE(call({w_.footer_label, "cget", "-text"}).starts_with("Clickory v1.0"));
  const char* words[] = {"  Start Desktop Mode", "  Start Web Mode", "  Export Report"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call({w_.action_buttons[i], "cget", "-text"}), words[i]);
    EXPECT_FALSE(call({w_.action_buttons[i], "cget", "-image"}).empty()) << "pictogram picture";
  }
}

TEST_F(MainWindowTest, ClickMarkerOnFromTheStartAndFollowsTheBox) {
  tracker::set_click_marker_enabled(false);
  open();
  EXPECT_TRUE(tracker::is_click_marker_enabled());
  call({w_.marker_check, "invoke"});
  EXPECT_FALSE(tracker::is_click_marker_enabled());
  call({w_.marker_check, "invoke"});
  EXPECT_TRUE(tracker::is_click_marker_enabled());
}

TEST_F(MainWindowTest, EveryRadioClickWritesTheMode) {
  open();
  const char* values[] = {"focused", "always", "none"};
  // Start from another mode so the click on the already selected radio must write it.
  tracker::set_screenshot_mode("none");
  for (int i = 0; i < 3; ++i) {
    int x = 0, y = 0;
    centre_of(w_.mode_radios[i], x, y);
    clickory::testing::click_at(x, y);
    EXPECT_TRUE(pump_until([&] { return tracker::get_screenshot_mode() == values[i]; }))
        << values[i];
  }
  tracker::set_screenshot_mode("always");
  call({w_.mode_radios[2], "invoke"});
  call({w_.mode_radios[2], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "none");
}

TEST_F(MainWindowTest, BrowseForTheFolderChangesTheCaptureDirectoryAtOnce) {
  open();
  std::string before = tracker::get_capture_directory();
  next_folder_.reset();
  call({w_.folder_browse, "invoke"});
  EXPECT_EQ(tracker::get_capture_directory(), before) << "a cancelled dialog changes nothing";

  fs::path picked = cwd_ / "picked" / "deep";
  next_folder_ = picked.string();
  call({w_.folder_browse, "invoke"});
  EXPECT_EQ(tracker::get_capture_directory(), picked.string());
  EXPECT_TRUE(fs::is_directory(picked));
  EXPECT_EQ(folder_field(), picked.string());
}

TEST_F(MainWindowTest, FolderThatCannotBeUsedIsToldInAWordedBoxAndStartsNothing) {
  open();
  std::ofstream(cwd_ / "file") << "x";
  std::string before = tracker::get_capture_directory();
  ConsoleCapture console;
  next_folder_ = (cwd_ / "file" / "sub").string();
  call({w_.folder_browse, "invoke"});
  EXPECT_FALSE(console.contains("Exception in Tk callback"));
  EXPECT_EQ(tracker::get_capture_directory(), before);

  // The field still names the impossible folder: each start says so in a box and starts nothing.
  call({w_.action_buttons[0], "invoke"});
  call({w_.action_buttons[1], "invoke"});
  EXPECT_FALSE(console.contains("Exception in Tk callback"));
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 3u);
  const char* titles[] = {"Cannot Use Folder", "Cannot Start", "Cannot Start"};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].title, titles[i]);
    EXPECT_EQ(shown[i].text.rfind(
                  "Screenshots cannot be saved in this folder:\n" + *next_folder_ +
                      "\n\nA part of the path is a file, not a folder.\n\n(The system says: ",
                  0),
              0u)
        << shown[i].text;
  }
  auto errors = console.lines_starting("[ERROR] ");
  ASSERT_EQ(errors.size(), 3u) << "one line for each box";
  EXPECT_EQ(errors[0].rfind("[ERROR] Cannot use the chosen folder: the capture folder " +
                                *next_folder_ + ": A part of the path is a file, not a folder. (",
                            0),
            0u)
      << errors[0];
  EXPECT_EQ(errors[1].rfind("[ERROR] Cannot start desktop mode: the capture folder ", 0), 0u);
  EXPECT_EQ(errors[2].rfind("[ERROR] Cannot start web mode: the capture folder ", 0), 0u);
  EXPECT_FALSE(eventually([&] { return desktop_runs_ > 0 || web_runs_ > 0; },
                          std::chrono::milliseconds(300)))
      << "no thread may start";
  call({w_.mode_radios[1], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "always");
}

TEST_F(MainWindowTest, StartButtonsTakeTheTrimmedFolderAndStartAThreadEach) {
  open();
  fs::path dir = cwd_ / "start";
  set_field(w_.folder_entry, "  " + dir.string() + "  ");
  desktop_.answer(std::nullopt);  // the chooser closed: the folder waits for a choice
  call({w_.action_buttons[0], "invoke"});
  EXPECT_TRUE(eventually([&] { return desktop_runs_ == 1; }));
  EXPECT_EQ(desktop_.request(0).capture_dir, dir.string());
  EXPECT_TRUE(fs::is_directory(dir)) << "made and checked at the press";
  std::optional<platform::Rect> over = desktop_.request(0).centre_over;
  ASSERT_TRUE(over);
  EXPECT_EQ(over->right - over->left, 950) << "the chooser opens over the main window";

  set_field(w_.folder_entry, "   ");
  call({w_.action_buttons[1], "invoke"});
  EXPECT_EQ(tracker::get_capture_directory(), tracker::default_capture_directory().string())
      << "an empty field is the default folder";
  EXPECT_TRUE(eventually([&] { return web_runs_ == 1; }));
  call({w_.action_buttons[0], "invoke"});
  EXPECT_TRUE(eventually([&] { return desktop_runs_ == 2; })) << "repeated starts are allowed";
}

TEST_F(MainWindowTest, HomeFolderAndEmptyFieldNameTheFoldersAUserMeans) {
  open();
  struct Case {
    std::string field;
    fs::path folder;
  };
  const Case cases[] = {
      {"~", home_->path()},
      {" ~/shots/run 1 ", home_->path() / "shots" / "run 1"},
      {"", tracker::default_capture_directory()},
      {"~user", "~user"},  // another user's home is not guessed: a folder below the working one
  };
  for (const Case& c : cases) {
    set_field(w_.folder_entry, c.field);
    call({w_.action_buttons[1], "invoke"});
    EXPECT_EQ(tracker::get_capture_directory(), c.folder.string()) << c.field;
    call({w_.action_buttons[1], "invoke"});  // stops it again
  }
  EXPECT_FALSE(fs::exists(cwd_ / "captures")) << "nothing lands below the working folder";
}

TEST_F(MainWindowTest, DesktopModeStartsRecordsStopsAndStartsAgain) {
  open();
  const std::string& button = w_.action_buttons[0];
  auto line = [&] { return call({w_.recording_label, "cget", "-text"}); };
  auto shown = [&] { return call({"winfo", "manager", w_.recording_label}) == "pack"; };
  EXPECT_FALSE(shown());
  call({button, "invoke"});
  ASSERT_TRUE(pump_until([&] {
    return line() == "Recording 'Untitled - Notepad' \xC2\xB7 0 shots";
  })) << line();
  EXPECT_TRUE(shown());
  EXPECT_EQ(call({"wm", "title", "."}), "Clickory - \xE2\x97\x8F Recording - Every Step on Record");
  EXPECT_EQ(call({button, "cget", "-text"}), "\xE2\x96\xA0  Stop Desktop Mode");

  // Shots are told from their own threads; the line follows through the window's loop.
  std::thread([&] {
    for (int i = 0; i < 10000; ++i) desktop_.shot();
  }).join();
  EXPECT_TRUE(pump_until([&] {
    return line() == "Recording 'Untitled - Notepad' \xC2\xB7 10000 shots";
  })) << line();

  call({button, "invoke"});
  EXPECT_EQ(desktop_.stops(), 1);
  EXPECT_FALSE(shown());
  EXPECT_EQ(call({"wm", "title", "."}), "Clickory - Every Step on Record");
  EXPECT_EQ(call({button, "cget", "-text"}), "  Start Desktop Mode");
  EXPECT_FALSE(call({button, "cget", "-image"}).empty()) << "the pictogram is back";
  EXPECT_EQ(desktop_runs_, 1);

  desktop_.answer("Calculator");
  call({button, "invoke"});
  ASSERT_TRUE(pump_until([&] { return line() == "Recording 'Calculator' \xC2\xB7 0 shots"; }))
      << line();
  EXPECT_EQ(desktop_.status().session, 2);
}

TEST_F(MainWindowTest, CancelledStartLeavesTheRunningSessionAsItWas) {
  open();
  call({w_.action_buttons[0], "invoke"});
  ASSERT_TRUE(pump_until([&] { return desktop_.status().running; }));
  desktop_.shot();
  ASSERT_TRUE(pump_until([&] {
    return call({w_.recording_label, "cget", "-text"}).ends_with("1 shot");
  }));
  const modes::DesktopModeStatus before = desktop_.status();
  // A start whose chooser is closed: the Stop button stops, so the second start comes through
  // the services as the real one would (the chooser opens again while the session listens).
  desktop_.answer(std::nullopt);
  services().desktop_mode(
      modes::DesktopModeRequest{(cwd_ / "other").string(), std::nullopt, nullptr});
  tk_->update();
  EXPECT_EQ(desktop_.status().session, before.session);
  EXPECT_EQ(desktop_.status().started_at, before.started_at);
  EXPECT_TRUE(desktop_.status().running);
  EXPECT_EQ(call({w_.recording_label, "cget", "-text"}),
            "Recording 'Untitled - Notepad' \xC2\xB7 1 shot");
}

TEST_F(MainWindowTest, WebModeButtonStopsWebModeAndShowsItsLine) {
  web_body_ = [this] { web_release_.wait(); };
  open();
  const std::string& button = w_.action_buttons[1];
  auto line = [&] { return call({w_.recording_label, "cget", "-text"}); };
  call({button, "invoke"});
  EXPECT_EQ(call({button, "cget", "-text"}), "\xE2\x96\xA0  Stop Web Mode");
  EXPECT_EQ(line(), "Web mode: waiting for a WebDriver session");
  {
    std::lock_guard lock(web_mutex_);
    web_status_ = {true, true, 2, 30};
  }
  EXPECT_TRUE(pump_until([&] { return line() == "Web mode: 2 browser windows \xC2\xB7 30 shots"; }))
      << line();
  ConsoleCapture console;
  call({button, "invoke"});
  EXPECT_EQ(web_stops_, 1);
  EXPECT_TRUE(console.contains("[WEB] Web mode stopped from the main window"));
  EXPECT_EQ(call({button, "cget", "-text"}), "  Start Web Mode");
  EXPECT_EQ(call({"winfo", "manager", w_.recording_label}), "");
  // The stopped run's thread ends later and leaves the button as it is.
  EXPECT_FALSE(pump_until(
      [&] {
        return call({button, "cget", "-text"}) != "  Start Web Mode";
      },
      std::chrono::milliseconds(300)));
}

TEST_F(MainWindowTest, WebModeThatEndsByItselfGivesTheStartButtonBack) {
  open();
  call({w_.action_buttons[1], "invoke"});
  EXPECT_TRUE(pump_until([&] {
    return call({w_.action_buttons[1], "cget", "-text"}) == "  Start Web Mode";
  }));
  EXPECT_EQ(web_stops_, 0);
}

TEST_F(MainWindowTest, NoScrollBarWhileTheContentFitsAndTheColumnIsCentred) {
  open();
  ASSERT_TRUE(pump_until([&] { return call({"winfo", "viewable", "."}) == "1"; }));
  tk_->update();
  EXPECT_EQ(call({"winfo", "ismapped", ".scrollbar"}), "0");
  int left = number({"winfo", "x", w_.content});
  int right = number({"winfo", "width", w_.canvas}) - left - number({"winfo", "width", w_.content});
  EXPECT_LE(std::abs(left - right), 1) << left << " left, " << right << " right";

  // Content taller than the window brings the bar, which goes again when it fits.
  call({"frame", w_.content + ".filler", "-height", 2000, "-width", 10});
  call({"pack", w_.content + ".filler"});
  EXPECT_TRUE(pump_until([&] { return call({"winfo", "ismapped", ".scrollbar"}) == "1"; }));
  call({"destroy", w_.content + ".filler"});
  EXPECT_TRUE(pump_until([&] { return call({"winfo", "ismapped", ".scrollbar"}) == "0"; }));
}

TEST_F(MainWindowTest, AFailingModeStaysOnItsThread) {
  open();
  ConsoleCapture console;
  fail_mode_ = true;
  call({w_.action_buttons[0], "invoke"});
  EXPECT_TRUE(console.wait_for_line("[ERROR] Desktop mode stopped: boom"));
  call({w_.mode_radios[0], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "focused");
}

TEST_F(MainWindowTest, ReportBrowsePutsThePathUnchanged) {
  open();
  next_report_ = "/some/where/My Report [1].docx";
  call({w_.report_browse, "invoke"});
  EXPECT_EQ(call({w_.report_entry, "get"}), *next_report_);
  next_report_.reset();
  call({w_.report_browse, "invoke"});
  EXPECT_EQ(call({w_.report_entry, "get"}), "/some/where/My Report [1].docx");
}

TEST_F(MainWindowTest, ExportWritesTheSummaryIntoReportsAndReplacesIt) {
  open();
  fs::path shots = cwd_ / "shots";
  fs::create_directories(shots);
  clickory::testing::write_solid_png(shots / "screenshot_20250101_100000_000001.png", 40, 30, 200,
                                     10, 10);
  set_field(w_.folder_entry, shots.string());
  fs::path report = home_->path() / "Documents" / "Clickory" / "Reports" / "session_summary.docx";
  fs::remove(report);

  auto pictures = [&] {
    int count = 0;
    auto document = clickory::testing::read_docx(report);
    for (auto& p : document["paragraphs"])
      for (auto& r : p["runs"]) count += static_cast<int>(r["pictures"].size());
    return count;
  };
  call({w_.action_buttons[2], "invoke"});
  ASSERT_TRUE(fs::exists(report));
  EXPECT_EQ(pictures(), 1);
  clickory::testing::write_solid_png(shots / "screenshot_20250101_100001_000001.png", 40, 30, 10,
                                     200, 10);
  call({w_.action_buttons[2], "invoke"});
  EXPECT_EQ(pictures(), 2) << "the earlier report is replaced";
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "Export Complete");
  EXPECT_NE(shown[1].text.find(report.string()), std::string::npos);
}

TEST_F(MainWindowTest, ExportWithEmptyFieldsUsesTheDefaultFolderAndATimeStampedName) {
  open();
  set_field(w_.folder_entry, "");
  set_field(w_.report_entry, "  ");
  call({w_.action_buttons[2], "invoke"});
  EXPECT_TRUE(fs::is_directory(tracker::default_capture_directory()));
  EXPECT_FALSE(fs::exists(cwd_ / "captures"));
  bool stamped = false;
  for (auto& e : fs::directory_iterator(home_->path() / "Documents" / "Clickory" / "Reports")) {
    std::string name = e.path().filename().string();
    stamped |= name.starts_with("session_summary_") && name.ends_with(".docx") && name.size() == 36;
  }
  EXPECT_TRUE(stamped);
}

TEST_F(MainWindowTest, FailedExportsNeverTakeTheWindowDown) {
  open();
  set_field(w_.report_entry, (cwd_ / "no" / "such" / "folder" / "r.docx").string());
  call({w_.action_buttons[2], "invoke"});
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Export Error");

  std::ofstream(cwd_ / "file") << "x";
  set_field(w_.folder_entry, (cwd_ / "file" / "shots").string());
  ConsoleCapture console;
  call({w_.action_buttons[2], "invoke"});
  EXPECT_FALSE(console.contains("Exception in Tk callback"));
  EXPECT_EQ(console.lines_starting("[ERROR] Cannot export the report: the capture folder ").size(),
            1u);
  shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "Export Error");
  EXPECT_NE(shown[1].text.find((cwd_ / "file" / "shots").string()), std::string::npos)
      << shown[1].text;
  call({w_.mode_radios[1], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "always");
}

// The report's cover box is off at first and, once ticked, asks the export to cover the
// sensitive text it finds.
TEST_F(MainWindowTest, CoverSensitiveTextBoxReachesTheExport) {
  std::vector<bool> covers;
  Services s = services();
  s.export_summary = [&](const std::string&, const std::optional<std::string>&, bool cover) {
    covers.push_back(cover);
  };
  tk_ = std::make_unique<tk::Interpreter>();
  w_ = build_main_window(*tk_, s);
  tk_->update();
  EXPECT_EQ(call({w_.cover_check, "cget", "-text"}), "Cover sensitive text in the report");
  call({w_.action_buttons[2], "invoke"});
  call({w_.cover_check, "invoke"});
  call({w_.action_buttons[2], "invoke"});
  EXPECT_EQ(covers, (std::vector<bool>{false, true}));
}

TEST_F(MainWindowTest, WheelScrollsWholeNotchesOnly) {
  open();
  // Make the content taller than the window so that it can scroll at all.
  call({"frame", w_.content + ".filler", "-height", 2000, "-width", 10});
  call({"pack", w_.content + ".filler"});
  ASSERT_TRUE(pump_until([&] { return call({w_.canvas, "yview"}) != "0.0 1.0"; }));
  auto wheel = [&](const std::string& widget, int delta) {
    call({"event", "generate", widget, "<MouseWheel>", "-delta", delta});
  };
  EXPECT_EQ(view_top(), 0.0);
  wheel(w_.folder_entry, 120);
  EXPECT_EQ(view_top(), 0.0) << "never beyond the top";
  wheel(w_.folder_entry, -60);
  EXPECT_EQ(view_top(), 0.0) << "less than a notch does not scroll";
  wheel(w_.folder_entry, -120);
  double one_down = view_top();
  EXPECT_GT(one_down, 0.0);
  wheel(w_.mode_radios[0], -240);
  EXPECT_GT(view_top(), one_down);
  wheel(w_.mode_radios[0], 240);
  wheel(w_.report_entry, 120);
  EXPECT_EQ(view_top(), 0.0);

  // X11 wheel notches arrive as buttons 4 and 5; over an entry field they scroll the content.
  int x = 0, y = 0;
  centre_of(w_.folder_entry, x, y);
  clickory::testing::click_at(x, y, 5);
  EXPECT_TRUE(pump_until([&] { return view_top() > 0.0; }));
  centre_of(w_.folder_entry, x, y);
  clickory::testing::click_at(x, y, 4);
  EXPECT_TRUE(pump_until([&] { return view_top() == 0.0; }));
}

TEST_F(MainWindowTest, ButtonsDarkenUnderTheMouse) {
  open();
  struct Case {
    int button;
    const char* normal;
    const char* hover;
  };
  for (auto c : {Case{0, "#DC2626", "#bb2020"}, Case{1, "#DC2626", "#bb2020"},
                 Case{2, "#10B981", "#0d9d6d"}}) {
    const std::string& b = w_.action_buttons[c.button];
    call({"event", "generate", b, "<Enter>"});
    EXPECT_EQ(call({b, "cget", "-bg"}), c.hover);
    call({"event", "generate", b, "<Leave>"});
    EXPECT_EQ(call({b, "cget", "-bg"}), c.normal);
    EXPECT_EQ(call({b, "cget", "-activebackground"}), c.normal);
  }
}

// The width of the first icon picture the window manager reads (_NET_WM_ICON on the
// toplevel), or 0 without one. Tk gives every window a 48-pixel default icon.
long icon_width(tk::Interpreter& tk) {
  // Tk sets the property on the wrapper, the parent of the root widget's own window.
  Window inner = std::stoul(tk.call({"winfo", "id", "."}), nullptr, 16);
  Display* display = XOpenDisplay(nullptr);
  Window root = 0, frame = 0, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, inner, &root, &frame, &children, &count);
  if (children) XFree(children);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, frame, XInternAtom(display, "_NET_WM_ICON", False), 0, 2, False,
                     AnyPropertyType, &type, &format, &items, &after, &data);
  long width = items > 0 ? reinterpret_cast<long*>(data)[0] : 0;
  if (data) XFree(data);
  XCloseDisplay(display);
  return width;
}

TEST_F(MainWindowTest, IconFromTheResourceDirectory) {
  // Tk keeps a default icon for the display once set, so the cases without a usable icon
  // come first.
  {
    ConsoleCapture console;
    open();  // no icon in the working directory
    EXPECT_NE(icon_width(*tk_), 256);
    EXPECT_TRUE(console.lines().empty());
    tk_.reset();
  }
  {
    std::ofstream(cwd_ / "clickory.ico") << "not an icon";
    ConsoleCapture console;
    open();
    EXPECT_NE(icon_width(*tk_), 256);
    EXPECT_EQ(console.lines_starting("[WARN] Could not use the window icon").size(), 1u);
    tk_.reset();
  }
  fs::copy_file(fs::path(CLICKORY_SOURCE_ROOT) / "resources" / "clickory.ico",
                cwd_ / "clickory.ico", fs::copy_options::overwrite_existing);
  open();
  EXPECT_EQ(icon_width(*tk_), 256) << "the largest picture of clickory.ico comes first";
}

}  // namespace
}  // namespace clickory::gui
