// Long runs on a private X server, watching what the process holds: resident memory,
// threads and open descriptors, the first stretch of the run against the last.
//
//   soak web MINUTES     web mode while chromedriver sessions open browser windows, change
//                        their pages and close them; the capture folder is removed now and then
//   soak desktop PRESSES desktop mode under XTest presses, 5 a second, alternating the
//                        followed window and another one: every counted press must give
//                        exactly one shot

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfb_session.h"  // GoogleTest before Xlib, whose macros clash with it

#include "common/console.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"
#include "web/browser_process.h"
#include "web/web_mode.h"
#include "web/webdriver_client.h"

namespace {

using namespace clickory;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double seconds_since(Steady::time_point t0) {
  return std::chrono::duration<double>(Steady::now() - t0).count();
}

// What the process holds at one moment, from /proc.
struct Sample {
  double at_s = 0;
  double rss_mb = 0;
  double threads = 0;
  double descriptors = 0;
};

Sample sample(double at_s) {
  Sample s;
  s.at_s = at_s;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) s.rss_mb = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("Threads:", 0) == 0) s.threads = std::atof(line.c_str() + 8);
  }
  s.descriptors = static_cast<double>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
  return s;
}

Sample mean(const std::vector<Sample>& samples) {
  Sample m;
  for (const Sample& s : samples) {
    m.rss_mb += s.rss_mb / samples.size();
    m.threads += s.threads / samples.size();
    m.descriptors += s.descriptors / samples.size();
  }
  return m;
}

// The first and the last `stretch_s` seconds of the run side by side, with their ratio.
void report(const std::vector<Sample>& samples, double stretch_s) {
  if (samples.empty()) return;
  double end = samples.back().at_s;
  std::vector<Sample> first, last;
  for (const Sample& s : samples) {
    if (s.at_s <= samples.front().at_s + stretch_s) first.push_back(s);
    if (s.at_s >= end - stretch_s) last.push_back(s);
  }
  Sample a = mean(first), b = mean(last);
  std::printf("%-22s %12s %12s %8s\n", "mean over", "first", "last", "last/first");
  auto row = [](const char* name, double x, double y) {
    std::printf("%-22s %12.1f %12.1f %8.2f\n", name, x, y, x > 0 ? y / x : 0.0);
  };
  row("resident memory (MB)", a.rss_mb, b.rss_mb);
  row("threads", a.threads, b.threads);
  row("descriptors", a.descriptors, b.descriptors);
  std::printf("(%zu samples over %.0f s; stretches of %.0f s: %zu and %zu samples)\n", samples.size(), end,
              stretch_s, first.size(), last.size());
}

// Counts console lines by their tag (and keeps a few whole lines of interest).
class LineCounter {
 public:
  LineCounter() {
    console::set_echo(false);
    console::set_sink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      tags_[line.substr(0, line.find(' '))]++;
      for (const auto& [prefix, count] : prefixes_)
        if (line.rfind(prefix, 0) == 0) ++prefixes_[prefix];
    });
  }
  ~LineCounter() { console::set_sink(nullptr); }
  void watch(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    prefixes_[prefix] = 0;
  }
  int count(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    return prefixes_[prefix];
  }
  void print() {
    std::lock_guard lock(mutex_);
    for (const auto& [tag, count] : tags_) std::printf("  %-24s %d lines\n", tag.c_str(), count);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> tags_;
  std::map<std::string, int> prefixes_;
};

bool wait_until(const std::function<bool()>& cond, double seconds) {
  auto t0 = Steady::now();
  while (!cond()) {
    if (seconds_since(t0) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string page(int round) {
  return "<html><head><title>Soak " + std::to_string(round) +
         "</title></head><body style='margin:0;font:40px sans-serif'>"
         "<div id='d' style='height:100vh;background:#eee'>round " +
         std::to_string(round) + "</div></body></html>";
}

// One driver session: its window opens, its page changes five times, and it closes.
void browser_round(clickory::testing::WebDriverClient& client, const fs::path& profile, int round) {
  nlohmann::json args = clickory::testing::quiet_chromium_flags(profile);
  args.push_back("--window-position=0,0");
  args.push_back("--window-size=800,600");
  client.create_session({{"browserName", "chrome"},
                         {"goog:chromeOptions", {{"binary", clickory::testing::CHROMIUM}, {"args", args}}}});
  client.set_timeouts(20000, 10000);
  client.navigate(clickory::testing::data_url(page(round)));
  for (auto hwnd : web::_AutoWebDriverManager::_scan_browser_windows()) platform::current()->activate_window(hwnd);
  static const char* colours[] = {"#fcc", "#cfc", "#ccf", "#ffc", "#cff"};
  for (int change = 0; change < 5; ++change) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    client.execute_script("var d=document.getElementById('d');d.style.background='" +
                          std::string(colours[change]) + "';d.textContent='round " + std::to_string(round) +
                          " change " + std::to_string(change) + "';");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  client.delete_session();
}

int web_soak(double minutes) {
  LineCounter lines;
  lines.watch("[WEB][SCREENSHOT] Saved: ");
  lines.watch("[AUTO] Start watcher for hwnd=");
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1280, 800);
  clickory::testing::TempDir tmp;
  fs::path captures = tmp.path() / "captures";
  tracker::set_capture_directory(captures.string());
  std::thread([] { web::start_web_mode(); }).detach();
  int port = clickory::testing::free_loopback_port();
  clickory::testing::ChildGroup driver({clickory::testing::CHROMEDRIVER, "--port=" + std::to_string(port), "--allowed-ips=127.0.0.1"});
  clickory::testing::WebDriverClient client(port);
  if (!wait_until([&] { return client.ready(); }, 30)) {
    std::fprintf(stderr, "chromedriver did not start\n");
    return 1;
  }
  std::vector<Sample> samples;
  auto t0 = Steady::now();
  int round = 0, removed = 0, failed = 0;
  while (seconds_since(t0) < minutes * 60) {
    ++round;
    fs::path profile = tmp.path() / ("profile" + std::to_string(round));
    try {
      browser_round(client, profile, round);
    } catch (const std::exception& e) {
      ++failed;
      std::fprintf(stderr, "round %d: %s\n", round, e.what());
    }
    std::error_code ec;
    fs::remove_all(profile, ec);
    if (round % 3 == 0) {
      fs::remove_all(captures, ec);  // gone while web mode watches; shots must come back
      ++removed;
    }
    samples.push_back(sample(seconds_since(t0)));
    const Sample& s = samples.back();
    std::printf("%6.0f s round %d: %.1f MB, %.0f threads, %.0f descriptors, %d shots\n", s.at_s, round, s.rss_mb,
                s.threads, s.descriptors, lines.count("[WEB][SCREENSHOT] Saved: "));
    std::fflush(stdout);
  }
  std::printf("\nweb mode, %.1f minutes: %d browser sessions (%d failed), capture folder removed %d times, "
              "%d watchers started, %d shots saved\n",
              minutes, round, failed, removed, lines.count("[AUTO] Start watcher for hwnd="),
              lines.count("[WEB][SCREENSHOT] Saved: "));
  report(samples, std::min(300.0, minutes * 60 / 5));
  lines.print();
  driver.kill_all();
  web::stop_all_web_modes();
  desktop.stop();
  return 0;
}

int desktop_soak(int presses) {
  LineCounter lines;
  lines.watch("[MOUSE] Click at (");
  lines.watch("[SCREENSHOT] Saved: ");
  lines.watch("[KEYBOARD] Key pressed: ");
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1280, 800);
  clickory::testing::TempDir tmp;
  fs::path captures = tmp.path() / "captures";
  tracker::set_capture_directory(captures.string());
  tracker::set_screenshot_mode("focused");
  clickory::testing::TestWindow target({.title = "soak target", .x = 40, .y = 60, .width = 520, .height = 400});
  clickory::testing::TestWindow other({.title = "soak other", .x = 680, .y = 60, .width = 520, .height = 400,
                             .colour = 0xcc6633});
  platform::current()->activate_window(target.id());
  auto* hook = new tracker::ActionHook(target.id());  // listens until the process ends
  std::thread([hook] { hook->start(); }).detach();
  if (!wait_until([&] {
        clickory::testing::press_key("k");
        return lines.count("[KEYBOARD] Key pressed: ") > 0;
      }, 20)) {
    std::fprintf(stderr, "the hook did not start listening\n");
    return 1;
  }
  int tx = 0, ty = 0, ox = 0, oy = 0;
  clickory::testing::client_centre(target.id(), tx, ty);
  clickory::testing::client_centre(other.id(), ox, oy);
  std::vector<Sample> samples;
  auto t0 = Steady::now();
  for (int i = 0; i < presses; ++i) {
    bool in_target = i % 2 == 0;
    platform::current()->activate_window(in_target ? target.id() : other.id());
    // A few pixels of drift, so no press is a double click of the one before.
    int drift = (i / 2) % 5;
    if (in_target)
      clickory::testing::click_at(tx + drift, ty);
    else
      clickory::testing::click_at(ox + drift, oy);
    if (i % 50 == 49) {
      samples.push_back(sample(seconds_since(t0)));
      const Sample& s = samples.back();
      std::printf("%6.0f s press %d: %.1f MB, %.0f threads, %.0f descriptors, %d shots\n", s.at_s, i + 1, s.rss_mb,
                  s.threads, s.descriptors, lines.count("[SCREENSHOT] Saved: "));
      std::fflush(stdout);
    }
    auto next = t0 + std::chrono::milliseconds(200 * (i + 1));  // 5 presses a second
    std::this_thread::sleep_until(next);
  }
  // The last shots are one second behind their presses.
  wait_until([&] { return lines.count("[SCREENSHOT] Saved: ") >= lines.count("[MOUSE] Click at ("); }, 10);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int counted = lines.count("[MOUSE] Click at ("), saved = lines.count("[SCREENSHOT] Saved: ");
  std::error_code ec;
  auto files = std::distance(fs::directory_iterator(captures, ec), {});
  std::printf("desktop mode, %d presses over %.0f s (%d in the followed window): %d counted, %d shots saved, "
              "%ld files%s\n",
              presses, seconds_since(t0), (presses + 1) / 2, counted, saved, static_cast<long>(files),
              counted == saved && saved == files ? " - one shot per counted press" : " - MISMATCH");
  report(samples, std::max(10.0, seconds_since(t0) / 5));
  lines.print();
  desktop.stop();
  std::fflush(stdout);
  std::_Exit(counted == saved && saved == files ? 0 : 1);  // the hook's threads never end
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "web") return web_soak(argc > 2 ? std::atof(argv[2]) : 60);
  if (mode == "desktop") return desktop_soak(argc > 2 ? std::atoi(argv[2]) : 10000);
  std::fprintf(stderr, "usage: %s web MINUTES | desktop PRESSES\n", argv[0]);
  return 2;
}
