// The recording subcommands on the private desktop: web mode with Debian's Chromium driven
// by chromedriver, ended by SIGTERM and by the driver's exit; desktop mode on a real
// program's window pressed through XTest and ended by Ctrl+C.

#include <gtest/gtest.h>
#include <signal.h>

#include "cli_process.h"
#include "platform/platform.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "support/xvfb_session.h"
#include "web/browser_process.h"
#include "web/webdriver_client.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

auto* const desktop = ::testing::AddGlobalTestEnvironment(new XvfbSession(1280, 800));

std::size_t pictures_in(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".png" ? 1 : 0;
  return n;
}

std::string page(const std::string& colour, const std::string& text) {
  return "<html><head><title>Recorded</title></head><body style='margin:0;font:28px sans-serif'>"
         "<div id='panel' style='height:100vh;background:" +
         colour + "'>" + text + "</div></body></html>";
}

class CliRecordTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (client) {
      try {
        client->delete_session();
      } catch (const std::exception&) {
      }
    }
    driver.reset();
  }

  std::unique_ptr<CliProcess> start(const std::vector<std::string>& args) {
    return std::make_unique<CliProcess>(
        args, tmp.path(), std::map<std::string, std::string>{{"HOME", (tmp / "home").string()}});
  }

  // A driver, then a browser window it opens, once the recording waits for a driver.
  void open_driven_browser(CliProcess& program) {
    ASSERT_TRUE(program.wait_for_line("[AUTO] Waiting for WebDriver session")) << program.err();
    const int port = free_loopback_port();
    driver = std::make_unique<ChildGroup>(std::vector<std::string>{
        CHROMEDRIVER, "--port=" + std::to_string(port), "--allowed-ips=127.0.0.1"});
    client = std::make_unique<WebDriverClient>(port);
    ASSERT_TRUE(eventually([&] { return client->ready(); }, 30s));
    ASSERT_TRUE(program.wait_for_line("[AUTO] WebDriver detected."));
    nlohmann::json chrome_args = quiet_chromium_flags(tmp / "profile");
    chrome_args.push_back("--window-position=0,0");
    chrome_args.push_back("--window-size=900,650");
    client->create_session({{"browserName", "chrome"},
                            {"goog:chromeOptions", {{"binary", CHROMIUM}, {"args", chrome_args}}}});
    client->set_timeouts(20000, 10000);
    client->navigate(data_url(page("#eee", "start")));
    ASSERT_TRUE(program.wait_for_line("[AUTO] Start watcher for hwnd=", 30s));
    std::string start = lines_starting(program.out(), "[AUTO] Start watcher for hwnd=").front();
    platform::current()->activate_window(
        std::stoull(start.substr(std::string("[AUTO] Start watcher for hwnd=").size())));
    ASSERT_TRUE(program.wait_for_line("[WEB][SCREENSHOT] Saved: ", 30s));
    client->execute_script("document.getElementById('panel').style.background='#36c';");
    ASSERT_TRUE(eventually(
        [&] { return lines_starting(program.out(), "[WEB][SCREENSHOT] Saved: ").size() >= 2; },
        20s));
  }

  // The closing line names one tracked window and every shot saved in the folder.
  void expect_summary(CliProcess& program) {
    std::size_t saved = lines_starting(program.out(), "[WEB][SCREENSHOT] Saved: ").size();
    EXPECT_EQ(pictures_in(tmp / "shots"), saved);
    EXPECT_EQ(
        lines_starting(program.out(), "[WEB] Recording ended: tracked 1 browser window, saved " +
                                          std::to_string(saved) + " shots.")
            .size(),
        1u)
        << program.out();
    EXPECT_EQ(program.err(), "");
  }

  TempDir tmp;
  std::unique_ptr<ChildGroup> driver;
  std::unique_ptr<WebDriverClient> client;
};

TEST_F(CliRecordTest, WebRecordingEndsOnSigterm) {
  auto program = start({"record", "web", "--dir", (tmp / "shots").string()});
  open_driven_browser(*program);
  program->send_signal(SIGTERM);
  EXPECT_EQ(program->wait_exit(30s), 0);
  expect_summary(*program);
}

TEST_F(CliRecordTest, WebRecordingEndsWhenTheDriverExits) {
  auto program =
      start({"record", "web", "--dir", (tmp / "shots").string(), "--until-driver-exits"});
  open_driven_browser(*program);
  client->delete_session();
  client.reset();
  driver->kill_all();
  EXPECT_EQ(program->wait_exit(30s), 0);
  EXPECT_EQ(lines_starting(program->out(), "[WEB] Every WebDriver process has ended.").size(), 1u);
  expect_summary(*program);
}

TEST_F(CliRecordTest, DesktopRecordingShootsEachPressInTheNamedWindow) {
  ChildGroup xmessage({"xmessage", "-title", "Recorded program", "-geometry", "500x300+200+150",
                       "A real program's window"});
  ASSERT_TRUE(eventually(
      [] {
        auto p = platform::current();
        for (auto w : p->enum_windows())
          if (p->is_window_visible(w) && p->get_window_text(w) == "Recorded program") return true;
        return false;
      },
      20s));
  auto program = start(
      {"record", "desktop", "--window", "Recorded program", "--dir", (tmp / "shots").string()});
  ASSERT_TRUE(program->wait_for_line("[INFO] Starting global input listeners.")) << program->err();
  std::string monitoring =
      lines_starting(program->out(), "[INFO] Monitoring window: 'Recorded program' (").front();
  unsigned long window = std::stoul(monitoring.substr(monitoring.find('(') + 1));
  ASSERT_TRUE(eventually([&] { return platform::current()->get_foreground_window() == window; }));
  int x = 0, y = 0;
  client_centre(window, x, y);
  // The listeners may still be getting ready when the recording says it starts them: press
  // (each time somewhere else, so that none is a duplicate) until a press is logged.
  auto presses = [&] { return lines_starting(program->out(), "[HOOK] Mouse click at ").size(); };
  int attempt = 0;
  for (std::size_t wanted = 1; wanted <= 2; ++wanted)
    while (presses() < wanted) {
      ASSERT_LT(attempt, 20);
      click_at(x + 12 * attempt, y + 6 * attempt);
      ++attempt;
      eventually([&] { return presses() >= wanted; }, 1s);
    }
  program->send_signal(SIGINT);
  EXPECT_EQ(program->wait_exit(30s), 0);
  const std::size_t pressed = presses();
  EXPECT_EQ(pictures_in(tmp / "shots"), pressed) << "each press's shot is let finish";
  EXPECT_EQ(
      lines_starting(program->out(), "[INFO] Desktop mode ended: " + std::to_string(pressed) +
                                         " presses, saved " + std::to_string(pressed) + " shots.")
          .size(),
      1u)
      << program->out();
  EXPECT_EQ(program->err(), "");
}

TEST_F(CliRecordTest, RecordingErrors) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"record", "desktop", "--window", "No such window"},
       {},
       "no visible window titled 'No such window'"},
      {{"record", "web"}, {{"DISPLAY", ""}}, "recording needs a display"},
      {{"record", "desktop", "--window", "x"}, {{"DISPLAY", ""}}, "recording needs a display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto env = c.env;
    env["HOME"] = (tmp / "home").string();
    CliResult r = run_clickory(c.args, tmp.path(), env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace clickory::testing
