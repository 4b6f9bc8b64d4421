// The record of a desktop session with real programs on the private desktop: a calculator
// followed as the target, a clock that never takes the focus, a terminal, and the classic
// main window, all clicked through XTEST while the hook listens.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "../tracker/desktop_capture_support.h"
#include "gui/launcher.h"
#include "support/child_process.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "util/export_test_support.h"
#include "util/message_boxes.h"

namespace clickory::gui {
namespace {

namespace fs = std::filesystem;
using clickory::testing::click_at;
using clickory::testing::ConsoleCapture;
using clickory::testing::eventually;
using platform::Rect;
using platform::WindowHandle;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 1024));

constexpr int kTries = 8;
constexpr auto kJudged = std::chrono::seconds(10);

// A program of x11-apps or xterm, ended with its process group.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) : pid_(clickory::testing::spawn(args, 0)) {}
  ~Program() {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

 private:
  pid_t pid_;
};

std::optional<WindowHandle> window_titled(const std::string& title) {
  auto p = platform::current();
  for (WindowHandle w : p->enum_windows())
    if (p->is_window_visible(w) && p->get_window_text(w) == title) return w;
  return std::nullopt;
}

class DesktopRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new clickory::testing::TempDir();
    setenv("HOME", home_->path().c_str(), 1);
    tracker::initialize_capture_settings();
  }

  void SetUp() override {
    mouse = std::make_shared<clickory::testing::CountingMouse>(platform::make_native_platform());
    platform::set_current(mouse);
    util::set_message_box_handler([](util::BoxKind, const std::string&, const std::string&) {});
    calculator = std::make_unique<Program>(std::vector<std::string>{"xcalc", "-geometry", "+10+10"});
    clock_app =
        std::make_unique<Program>(std::vector<std::string>{"xclock", "-geometry", "150x150+260+10"});
    terminal =
        std::make_unique<Program>(std::vector<std::string>{"xterm", "-geometry", "40x10+10+480"});
    ASSERT_TRUE(eventually([&] {
      calc = window_titled("Calculator").value_or(0);
      clock_window = window_titled("xclock").value_or(0);
      term = window_titled("xterm").value_or(0);
      return calc && clock_window && term;
    }, std::chrono::seconds(30))) << "xcalc, xclock and xterm open their windows";

    tk = std::make_unique<tk::Interpreter>();
    main_window = build_main_window(*tk, default_services());
    tk->call({"wm", "geometry", ".", "+320+180"});
    tk->call({main_window.folder_entry, "delete", 0, "end"});
    tk->call({main_window.folder_entry, "insert", 0, captures.path().string()});
    tracker::set_capture_directory(captures.path().string());
    tracker::set_screenshot_mode("focused");
    ASSERT_TRUE(pump_until([&] { return tk->call({"winfo", "viewable", "."}) == "1"; }));

    platform::current()->activate_window(calc);
    hook = std::make_unique<tracker::ActionHook>(calc);
    hook_thread = std::thread([this] { hook->start(); });
    ASSERT_TRUE(clickory::testing::wait_until_hook_listens(console));
  }

  void TearDown() override {
    if (hook) hook->stop();
    if (hook_thread.joinable()) hook_thread.join();
    tk.reset();
    util::set_message_box_handler(nullptr);
    platform::set_current(nullptr);
  }

  // Handles the main window's events until `done` holds.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kJudged) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!tk->do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Clicks and returns once the hook has judged the press and the release.
  void click_judged(int x, int y) {
    long before = mouse->handled();
    click_at(x, y);
    ASSERT_TRUE(pump_until([&] { return mouse->handled() >= before + 2; }));
  }

  std::pair<int, int> centre_of(WindowHandle w) {
    int x = 0, y = 0;
    clickory::testing::client_centre(w, x, y);
    return {x, y};
  }
  std::pair<int, int> centre_of_widget(const std::string& widget) {
    auto number = [&](const char* what) { return std::stoi(tk->call({"winfo", what, widget})); };
    return {number("rootx") + number("width") / 2, number("rooty") + number("height") / 2};
  }

  size_t accepted() const { return console.lines_starting("[MOUSE] Click at (").size(); }
  size_t files() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(captures.path()), fs::directory_iterator()));
  }
  // Waits until every accepted press has its file.
  void wait_for_every_shot() {
    ASSERT_TRUE(pump_until([&] { return clickory::testing::saved_paths(console).size() >= accepted(); }));
  }

  static inline clickory::testing::TempDir* home_ = nullptr;
  std::shared_ptr<clickory::testing::CountingMouse> mouse;
  clickory::testing::TempDir captures;
  ConsoleCapture console;
  std::unique_ptr<Program> calculator, clock_app, terminal;
  WindowHandle calc = 0, clock_window = 0, term = 0;
  std::unique_ptr<tk::Interpreter> tk;
  MainWindow main_window;
  std::unique_ptr<tracker::ActionHook> hook;
  std::thread hook_thread;
};

TEST_F(DesktopRecord, FirstClickBackIntoTheTargetGivesAShotEachTime) {
  auto [tx, ty] = centre_of(term);
  auto [cx, cy] = centre_of(calc);
  for (int i = 0; i < kTries; ++i) {
    click_judged(tx, ty + (i % 2) * 12);  // the terminal takes the focus
    click_judged(cx + (i % 2) * 12, cy);  // the first press back into the calculator
  }
  EXPECT_EQ(accepted(), static_cast<size_t>(kTries)) << "shots of the first press back";
  wait_for_every_shot();
  EXPECT_EQ(files(), static_cast<size_t>(kTries));
  EXPECT_TRUE(console.lines_starting("[SCREENSHOT ERROR]").empty());
}

TEST_F(DesktopRecord, PressesOnTheClockAndTheMainWindowGiveNoShot) {
  auto [kx, ky] = centre_of(clock_window);
  for (int i = 0; i < kTries; ++i) {
    platform::current()->activate_window(calc);
    click_judged(kx + (i % 2) * 12, ky);
  }
  EXPECT_EQ(accepted(), 0u) << "the clock never takes the focus; its presses are not the target's";

  // Entire Screen with the target active, then Focused Window Only, four times over.
  for (int i = 0; i < kTries; ++i) {
    platform::current()->activate_window(calc);
    auto [rx, ry] = centre_of_widget(main_window.mode_radios[i % 2 == 0 ? 1 : 0]);
    click_judged(rx, ry);
  }
  EXPECT_EQ(accepted(), 0u) << "presses in the main window are not the target's";
  EXPECT_TRUE(console.lines_starting("[SCREENSHOT ERROR]").empty());
  EXPECT_TRUE(pump_until([] { return tracker::get_screenshot_mode() == "focused"; }))
      << "the main window took the presses";
}

TEST_F(DesktopRecord, ExportReportHoldsEveryShotAndTallShotsFitThePage) {
  auto [cx, cy] = centre_of(calc);
  click_judged(cx, cy);
  click_judged(cx + 12, cy + 12);
  ASSERT_EQ(accepted(), 2u);
  wait_for_every_shot();

  platform::current()->activate_window(calc);
  fs::path report = home_->path() / "Documents" / "Clickory" / "Reports" / "session_summary.docx";
  auto [ex, ey] = centre_of_widget(main_window.action_buttons[2]);
  click_judged(ex, ey);
  ASSERT_TRUE(pump_until([&] { return fs::exists(report); }));
  EXPECT_EQ(accepted(), 2u) << "pressing Export Report is no step in the calculator";

  // The calculator is tall and narrow: its shots are scaled to fit the page.
  std::vector<std::pair<int, int>> shots;
  for (const auto& path : clickory::testing::saved_paths(console)) {
    auto png = clickory::testing::probe_png(path, {});
    shots.emplace_back(png.width, png.height);
  }
  EXPECT_EQ(shots.size(), files());
  clickory::testing::expect_pictures_fit_the_page(clickory::testing::read_docx(report),
                                                  static_cast<std::int64_t>(5.8 * 914400), 42 * 12700, shots);
}

}  // namespace
}  // namespace clickory::gui
