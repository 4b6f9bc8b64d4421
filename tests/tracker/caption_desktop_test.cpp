// Captions end to end: a Qt window, a GTK window and xcalc on a private X server with a
// private accessibility bus, pressed through XTEST; the sidecars and the Word report made
// from them read back with Python (json, python-docx). A Chromium tells its page's address.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "desktop_capture_support.h"
#include "platform/platform.h"
#include "support/accessibility_bus.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/private_home.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "tracker/window_selector.h"
#include "web/browser_process.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

static auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession());
static auto* const bus = ::testing::AddGlobalTestEnvironment(new AccessibilityBus());
static auto* const home = ::testing::AddGlobalTestEnvironment(new PrivateHome());

using Positions = std::map<std::string, std::pair<int, int>>;

Positions read_positions(const fs::path& file) {
  Positions out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto tab1 = line.find('\t'), tab2 = line.rfind('\t');
    if (tab1 == std::string::npos || tab1 == tab2) continue;
    out[line.substr(0, tab1)] = {std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1)), std::stoi(line.substr(tab2 + 1))};
  }
  return out;
}

std::string run_python(const std::string& script, const fs::path& argument) {
  std::string command = "/usr/bin/python3 -c '" + script + "' '" + argument.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<python3 did not start>";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The "extracted_text" of a sidecar as Python's json module reads it.
std::string sidecar_text(const fs::path& png) {
  return run_python("import json,sys; print(json.load(open(sys.argv[1], encoding=\"utf-8\"))[\"extracted_text\"])",
                    fs::path(png).replace_extension(".json"));
}

// A program under test with its top-level window.
struct Program {
  pid_t pid = -1;
  platform::WindowHandle window = 0;
  fs::path positions;
};

Program launch(const std::vector<std::string>& args, const std::string& title, const fs::path& positions) {
  Program p;
  p.positions = positions;
  p.pid = spawn(args, 0);
  EXPECT_TRUE(eventually(
      [&] {
        for (const auto& [hwnd, t] : tracker::list_open_windows())
          if (t == title) p.window = hwnd;
        return p.window != 0;
      },
      20s))
      << title << " did not open";
  return p;
}

struct PressCase {
  std::string element;
  unsigned int button;
  bool twice;
  std::string expected;
  // Held down until the caption is known, as a hand holds a button for a moment: an
  // open menu closes as soon as its item is let go.
  bool held = false;
};

class CaptionDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    programs_dir = new TempDir();
    qt = launch({CLICKORY_QT_TARGET, (programs_dir->path() / "qt.txt").string()}, "Caption Target",
                programs_dir->path() / "qt.txt");
    gtk = launch({"/usr/bin/python3", CLICKORY_GTK_TARGET, (programs_dir->path() / "gtk.txt").string()}, "GTK Target",
                 programs_dir->path() / "gtk.txt");
    xcalc = launch({"xcalc"}, "Calculator", {});
  }
  static void TearDownTestSuite() {
    for (Program* p : {&qt, &gtk, &xcalc})
      if (p->pid > 0) {
        kill(-p->pid, SIGKILL);
        waitpid(p->pid, nullptr, 0);
      }
    delete programs_dir;
  }

  void SetUp() override {
    platform::set_current(platform::make_native_platform());
    tracker::set_capture_directory(dir.path().string());
    tracker::set_screenshot_mode("focused");
    tracker::set_click_marker_enabled(false);
  }
  void TearDown() override {
    if (hook) hook->stop();
    if (hook_thread.joinable()) hook_thread.join();
    platform::set_current(nullptr);
  }

  // Follows the program's window with captions on.
  void follow(const Program& p) {
    platform::current()->activate_window(p.window);
    hook = std::make_unique<tracker::ActionHook>(p.window);
    hook->screenshot_delay = 0.1;
    hook->step_captions = std::make_shared<tracker::StepCaptions>();
    hook_thread = std::thread([this] { hook->start(); });
    ASSERT_TRUE(wait_until_hook_listens(console));
  }

  // Where the program shows the element once it has settled on the screen.
  std::pair<int, int> where(const Program& p, const std::string& element) {
    std::pair<int, int> at{-1, -1};
    EXPECT_TRUE(eventually(
        [&] {
          auto positions = read_positions(p.positions);
          if (!positions.count(element)) return false;
          at = positions[element];
          auto rect = platform::current()->get_window_rect(p.window);
          return rect && at.first > rect->left && at.first < rect->right && at.second > rect->top &&
                 at.second < rect->bottom;
        },
        10s))
        << element;
    return at;
  }

  // Presses at (x, y) and gives the caption of the shot it made.
  std::string caption_of_press(int x, int y, unsigned int button, bool twice, bool held = false) {
    size_t before = saved_paths(console).size();
    if (held) {
      button_at(x, y, button, true);
    } else {
      click_at(x, y, button);
      if (twice) click_at(x, y, button);
    }
    EXPECT_TRUE(console.wait_until(
        [&](const std::vector<std::string>& lines) {
          return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                   return l.rfind("[SCREENSHOT] Saved: ", 0) == 0;
                 })) > before;
        },
        10s));
    EXPECT_TRUE(hook->step_captions->wait_idle(10s));
    if (held) button_at(x, y, button, false);
    auto paths = saved_paths(console);
    if (paths.size() <= before) return "<no shot>";
    return sidecar_text(paths.back());
  }

  void expect_captions(const Program& p, const std::vector<PressCase>& table) {
    follow(p);
    for (const auto& c : table) {
      auto [x, y] = where(p, c.element);
      EXPECT_EQ(caption_of_press(x, y, c.button, c.twice, c.held), c.expected) << c.element;
      if (c.button == 3) press_key("Escape");  // a context menu would take the next press
    }
  }

  inline static TempDir* programs_dir = nullptr;
  inline static Program qt, gtk, xcalc;
  TempDir dir;
  ConsoleCapture console;
  std::unique_ptr<tracker::ActionHook> hook;
  std::thread hook_thread;
};

std::string hostile_caption() {
  return "Left click on '\u2068שמור file" + std::string(190, 'x') + "…\u2069' (button) in 'Caption Target'";
}

TEST_F(CaptionDesktop, QtWidgetsAreNamedAndTheReportCarriesTheCaptions) {
  std::vector<PressCase> table = {
      {"Save", 1, false, "Left click on 'Save' (button) in 'Caption Target'"},
      {"Cancel", 3, false, "Right click on 'Cancel' (button) in 'Caption Target'"},
      {"Save", 1, true, "Double click on 'Save' (button) in 'Caption Target'"},
      {"Password", 1, false, "Left click on a password field in 'Caption Target'"},
      {"Apply", 1, false, "Left click on 'Apply' (button) in dialog 'Preferences' in 'Caption Target'"},
      {"File", 1, false, "Left click on 'File' (menu item) in 'Caption Target'"},
      {"Save As…", 1, false, "Left click on 'Save As…' (menu item) in menu 'File' in 'Caption Target'", true},
  };
  expect_captions(qt, table);
  press_key("Escape");  // closes the menu the last press opened

  fs::path report = dir.path() / "report.docx";
  std::string command = std::string(CLICKORY_PROGRAM) + " export report '" + dir.path().string() + "' -o '" +
                        report.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = run_python("import docx,sys; print(\"\\n\".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))", report);
  for (const auto& c : table) EXPECT_NE(text.find(c.expected), std::string::npos) << c.expected;
}

TEST_F(CaptionDesktop, HostileNamesAreCleanedAndCut) {
  expect_captions(qt, {{"Hostile", 1, false, hostile_caption()}});
}

TEST_F(CaptionDesktop, GtkWidgetsAreNamed) {
  expect_captions(gtk, {
                           {"Open", 1, false, "Left click on 'Open' (button) in 'GTK Target'"},
                           {"Remember me", 1, false, "Left click on 'Remember me' (check box) in 'GTK Target'"},
                           {"Password", 1, false, "Left click on a password field in 'GTK Target'"},
                           {"File", 1, false, "Left click on 'File' (menu) in 'GTK Target'"},
                           {"Save As…", 1, false, "Left click on 'Save As…' (menu item) in menu 'File' in 'GTK Target'",
                            true},
                       });
}

TEST_F(CaptionDesktop, AProgramWithoutAccessibilityGetsTheWindowTitle) {
  follow(xcalc);
  int x = 0, y = 0;
  client_centre(xcalc.window, x, y);
  EXPECT_EQ(caption_of_press(x, y, 1, false), "Left click in 'Calculator'");
}

TEST_F(CaptionDesktop, AProgramThatDoesNotAnswerGetsTheWindowTitleInTime) {
  follow(qt);
  auto [x, y] = where(qt, "Cancel");
  kill(qt.pid, SIGSTOP);
  auto pressed = std::chrono::steady_clock::now();
  std::string caption = caption_of_press(x, y, 1, false);
  auto took = std::chrono::steady_clock::now() - pressed;
  kill(qt.pid, SIGCONT);
  EXPECT_EQ(caption, "Left click in 'Caption Target'");
  EXPECT_LT(took, 5s);
}

// A browser that exposes its accessibility tree tells the address of the page it shows; a
// program that is no browser has none.
TEST_F(CaptionDesktop, ABrowserTellsTheAddressOfItsPage) {
  TempDir profile;
  const fs::path page = profile.path() / "orders.html";
  std::ofstream(page) << "<title>Orders</title><h1>Orders</h1>";
  std::vector<std::string> args = {"/usr/bin/env", "ACCESSIBILITY_ENABLED=1", CHROMIUM, "--force-renderer-accessibility"};
  for (auto& flag : quiet_chromium_flags(profile.path() / "profile")) args.push_back(flag);
  args.push_back("file://" + page.string());
  ChildGroup browser(args);
  platform::WindowHandle window = 0;
  ASSERT_TRUE(eventually(
      [&] {
        for (const auto& [hwnd, title] : tracker::list_open_windows())
          if (title == "Orders - Chromium") window = hwnd;
        return window != 0;
      },
      60s));
  // The browser fills its tree in a moment after its window shows.
  std::optional<std::string> address;
  EXPECT_TRUE(eventually(
      [&] { return (address = platform::current()->page_address_of(window, 2s)).has_value(); }, 30s));
  EXPECT_EQ(address, "file://" + page.string());
  EXPECT_EQ(platform::current()->page_address_of(qt.window, 2s), std::nullopt);
}

}  // namespace
}  // namespace clickory::testing
