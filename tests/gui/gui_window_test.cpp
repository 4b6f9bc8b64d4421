// The classic main window on the private desktop, driven through Tk as a user drives it:
// buttons invoked, real clicks and wheel notches through XTEST, the dialogs replaced.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/launcher.h"
#include "support/console_capture.h"
#include "support/eventually.h"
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
    s.desktop_mode = [this] {
      if (fail_mode_) throw std::runtime_error("boom");
      ++desktop_runs_;
    };
    s.web_mode = [this] { ++web_runs_; };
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
  std::atomic<int> desktop_runs_{0}, web_runs_{0};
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

TEST_F(MainWindowTest, FolderThatCannotBeMadeLeavesATraceAndAUsableWindow) {
  open();
  std::ofstream(cwd_ / "file") << "x";
  std::string before = tracker::get_capture_directory();
  ConsoleCapture console;
  next_folder_ = (cwd_ / "file" / "sub").string();
  call({w_.folder_browse, "invoke"});
  EXPECT_TRUE(console.contains("Exception in Tk callback"));
  EXPECT_TRUE(console.contains("  in browse_folder"));
  EXPECT_EQ(tracker::get_capture_directory(), before);

  // The field still names the impossible folder: each start says so in a box and starts nothing.
  console.clear();
  call({w_.action_buttons[0], "invoke"});
  call({w_.action_buttons[1], "invoke"});
  EXPECT_FALSE(console.contains("Exception in Tk callback"));
  auto shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  for (const Box& box : shown) {
    EXPECT_EQ(box.title, "Cannot Start");
    EXPECT_EQ(box.text.rfind("The capture directory cannot be used:\n" + *next_folder_ + "\n\n", 0), 0u) << box.text;
  }
  EXPECT_FALSE(eventually([&] { return desktop_runs_ > 0 || web_runs_ > 0; }, std::chrono::milliseconds(300)))
      << "no thread may start";
  call({w_.mode_radios[1], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "always");
}

TEST_F(MainWindowTest, StartButtonsSetTheTrimmedFolderAndStartAThreadEach) {
  open();
  fs::path dir = cwd_ / "start";
  set_field(w_.folder_entry, "  " + dir.string() + "  ");
  call({w_.action_buttons[0], "invoke"});
  EXPECT_EQ(tracker::get_capture_directory(), dir.string());
  EXPECT_TRUE(eventually([&] { return desktop_runs_ == 1; }));

  set_field(w_.folder_entry, "   ");
  call({w_.action_buttons[1], "invoke"});
  EXPECT_EQ(tracker::get_capture_directory(), dir.string()) << "an empty field keeps the directory";
  EXPECT_TRUE(eventually([&] { return web_runs_ == 1; }));
  call({w_.action_buttons[0], "invoke"});
  EXPECT_TRUE(eventually([&] { return desktop_runs_ == 2; })) << "repeated starts are allowed";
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

TEST_F(MainWindowTest, ExportWithEmptyFieldsUsesCapturesAndATimeStampedName) {
  open();
  set_field(w_.folder_entry, "");
  set_field(w_.report_entry, "  ");
  call({w_.action_buttons[2], "invoke"});
  EXPECT_TRUE(fs::is_directory(cwd_ / "captures"));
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
  shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "Export Error");
  EXPECT_NE(shown[1].text.find((cwd_ / "file" / "shots").string()), std::string::npos) << shown[1].text;
  call({w_.mode_radios[1], "invoke"});
  EXPECT_EQ(tracker::get_screenshot_mode(), "always");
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
