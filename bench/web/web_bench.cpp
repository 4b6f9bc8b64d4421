// One web watcher cycle on a real 1920 x 1080 browser window, beside the same steps done
// with Pillow in the same run, and the watcher's CPU share while the page stands still.
// Run: build/bench/web/web_bench [rounds]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "../../tests/web/browser_process.h"
#include "common/clock.h"
#include "common/console.h"
#include "imaging/filters.h"
#include "imaging/png_file.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/xvfb_session.h"
#include "tracker/screenshot.h"
#include "web/screenshot.h"
#include "web/watcher.h"
#include "web/web_mode.h"

namespace {

using namespace clickory;
using Steady = std::chrono::steady_clock;

double ms_since(Steady::time_point t0) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

double median_ms(int rounds, const std::function<void()>& step) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Steady::now();
    step();
    times.push_back(ms_since(t0));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Page content of a typical documentation target: text, a table, coloured boxes. After
// four seconds a script changes one paragraph, as a web application would.
std::string test_page() {
  std::ostringstream h;
  h << "<html><head><title>Order overview</title><style>body{font-family:sans-serif;margin:24px}"
       "td,th{border:1px solid #999;padding:4px 10px}.box{display:inline-block;width:140px;"
       "height:60px;margin:6px}</style></head><body><h1>Order overview</h1>";
  for (int p = 0; p < 4; ++p)
    h << "<p>Paragraph " << p << ": the quick brown fox jumps over the lazy dog. "
      << "Customers, invoices and shipments are listed below with their current state.</p>";
  h << "<p id='status' style='background:#eef'>Status: waiting for confirmation</p><table>";
  for (int r = 0; r < 12; ++r) {
    h << "<tr>";
    for (int c = 0; c < 6; ++c) h << "<td>Row " << r << " col " << c << "</td>";
    h << "</tr>";
  }
  h << "</table>";
  for (const char* colour : {"#c33", "#3c3", "#33c", "#cc3", "#3cc"})
    h << "<div class='box' style='background:" << colour << "'></div>";
  h << "<script>setTimeout(function(){var s=document.getElementById('status');"
       "s.textContent='Status: confirmed and shipped to the customer';"
       "s.style.background='#fe9';},4000);</script></body></html>";
  return h.str();
}

platform::WindowHandle find_browser_window() {
  platform::WindowHandle best = 0;
  long best_area = 0;
  for (auto hwnd : web::_AutoWebDriverManager::_scan_browser_windows()) {
    auto r = platform::current()->get_window_rect(hwnd);
    if (r && long(r->width()) * r->height() > best_area) {
      best = hwnd;
      best_area = long(r->width()) * r->height();
    }
  }
  return best;
}

bool wait_until(const std::function<bool()>& cond, double seconds) {
  auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
  while (!cond()) {
    if (Steady::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

RgbImage grab_raw(platform::WindowHandle hwnd) {
  auto g = tracker::_grab_focused_window(hwnd);
  if (!g) throw std::runtime_error("the browser window could not be grabbed");
  return std::move(g->picture);
}

// CPU seconds (user + system) of a process from /proc.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto close = text.rfind(')');
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The X server our private desktop runs: a child of this process named Xvfb.
pid_t find_x_server() {
  for (auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.find("(Xvfb)") == std::string::npos) continue;
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid()) return static_cast<pid_t>(std::stoi(e.path().filename().string()));
  }
  return -1;
}

double self_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::map<std::string, double> run_peer(const std::string& display, const platform::Rect& r,
                                       const std::filesystem::path& a,
                                       const std::filesystem::path& b,
                                       const std::filesystem::path& out, int rounds) {
  std::filesystem::path script = std::filesystem::path(CLICKORY_BENCH_DIR) / "peer_cycle.py";
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 " << script << " " << display << " " << r.left << " " << r.top << " "
      << r.right << " " << r.bottom << " " << a << " " << b << " " << out << " " << rounds;
  std::map<std::string, double> figures;
  FILE* pipe = popen(cmd.str().c_str(), "r");
  if (!pipe) return figures;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    std::string name;
    double value = 0;
    if (in >> name >> value) figures[name] = value;
  }
  pclose(pipe);
  return figures;
}

void row(const char* name, double ours, double peer, const char* goal) {
  std::printf("%-34s %9.2f ms %9.2f ms %8.1fx   %s\n", name, ours, peer,
              peer > 0 ? peer / ours : 0.0, goal);
}

std::size_t entries(const char* dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Web mode for `seconds` against browser windows that come and go while their pages change,
// with the capture directory removed now and then: prints threads and descriptors held.
int soak(double seconds) {
  std::mutex mutex;
  std::map<std::string, int> tags;
  console::set_echo(false);
  console::set_sink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    tags[line.substr(0, line.find(' '))]++;
  });
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1280, 800);
  clickory::testing::TempDir tmp;
  auto captures = tmp.path() / "captures";
  tracker::set_capture_directory(captures.string());
  platform::current()->enum_windows();  // the platform's own connection, before counting
  const std::size_t threads0 = entries("/proc/self/task"), fds0 = entries("/proc/self/fd");
  std::thread([] { web::start_web_mode(); }).detach();
  clickory::testing::ChildGroup driver(
      {clickory::testing::CHROMEDRIVER,
       "--port=" + std::to_string(clickory::testing::free_loopback_port())});
  const std::string changing =
      "<html><body style='margin:0'><div id='d' style='height:100vh;font:60px sans-serif'></div>"
      "<script>var n=0;setInterval(function(){n++;var d=document.getElementById('d');"
      "d.textContent='tick "
      "'+n;d.style.background=['#fcc','#cfc','#ccf'][n%3];},400);</script></body></html>";
  auto t0 = Steady::now();
  int round = 0;
  while (ms_since(t0) / 1000.0 < seconds) {
    ++round;
    auto args = std::vector<std::string>{clickory::testing::CHROMIUM};
    for (auto& f :
         clickory::testing::quiet_chromium_flags(tmp.path() / ("profile" + std::to_string(round))))
      args.push_back(f);
    args.push_back("--window-size=800,600");
    args.push_back(clickory::testing::data_url(changing));
    {
      clickory::testing::ChildGroup browser(args);
      platform::WindowHandle hwnd = 0;
      wait_until([&] { return (hwnd = find_browser_window()) != 0; }, 30);
      if (hwnd) platform::current()->activate_window(hwnd);
      std::this_thread::sleep_for(std::chrono::seconds(4));
      if (round % 3 == 0) std::filesystem::remove_all(captures);  // removed while watching
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }  // the browser is killed: its window goes in the middle of whatever the watcher does
    std::filesystem::create_directories(captures);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("round %d: threads %zu, descriptors %zu\n", round, entries("/proc/self/task"),
                entries("/proc/self/fd"));
    std::fflush(stdout);
  }
  driver.kill_all();
  web::stop_all_web_modes();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::printf(
      "before: threads %zu, descriptors %zu; after %d rounds: threads %zu, descriptors %zu\n",
      threads0, fds0, round, entries("/proc/self/task"), entries("/proc/self/fd"));
  std::lock_guard lock(mutex);
  for (auto& [tag, count] : tags) std::printf("  %-22s %d lines\n", tag.c_str(), count);
  console::set_sink(nullptr);
  desktop.stop();
  return 0;
}

// A second browser window whose page changes every 3 s, watched by a watcher of its own: the
// time from each change appearing on screen (seen by grabbing every 10 ms) to the watcher's
// shot of it. The floor is what the settle rule allows: the settle time and one cycle.
std::vector<double> settle_latencies_ms(const std::filesystem::path& tmp, platform::WindowHandle other) {
  const std::string ticking =
      "<html><body style='margin:0'><div id='d' style='height:100vh;font:60px sans-serif'></div>"
      "<script>var n=0;setInterval(function(){n++;var d=document.getElementById('d');"
      "d.textContent='step '+n;d.style.background=['#fcc','#cfc','#ccf','#ffc'][n%4];},3000);"
      "</script></body></html>";
  auto args = std::vector<std::string>{clickory::testing::CHROMIUM};
  for (auto& f : clickory::testing::quiet_chromium_flags(tmp / "ticking-profile")) args.push_back(f);
  for (const char* f : {"--window-position=100,100", "--window-size=800,600", "--test-type"})
    args.push_back(f);
  args.push_back(clickory::testing::data_url(ticking));
  clickory::testing::ChildGroup browser(args);
  platform::WindowHandle hwnd = 0;
  wait_until(
      [&] {
        for (auto h : web::_AutoWebDriverManager::_scan_browser_windows())
          if (h != other) hwnd = h;
        return hwnd != 0;
      },
      30);
  if (!hwnd) return {};
  platform::current()->activate_window(hwnd);
  std::this_thread::sleep_for(std::chrono::seconds(4));  // loaded and through its first step

  std::mutex mutex;
  std::vector<Steady::time_point> saves;
  console::set_sink([&](const std::string& line) {
    if (line.rfind("[WEB][SCREENSHOT] Saved: ", 0) != 0) return;
    std::lock_guard lock(mutex);
    saves.push_back(Steady::now());
  });
  web::WebWatcher watcher(hwnd, tmp / "settle", true, web::WEB_MIN_SAVE_INTERVAL);
  watcher.start();
  std::vector<Steady::time_point> changes;
  RgbImage last = grab_raw(hwnd);
  auto t0 = Steady::now();
  while (ms_since(t0) < 16000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RgbImage now = grab_raw(hwnd);
    if (web::_area_changed_enough(now, last)) changes.push_back(Steady::now());
    last = std::move(now);
  }
  watcher.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  console::set_sink(nullptr);
  std::vector<double> latencies;
  std::lock_guard lock(mutex);
  for (auto change : changes) {
    auto shot = std::find_if(saves.begin(), saves.end(), [&](auto t) { return t > change; });
    if (shot != saves.end())
      latencies.push_back(std::chrono::duration<double, std::milli>(*shot - change).count());
  }
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "soak") return soak(std::atof(argv[2]));
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  console::set_echo(false);
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1920, 1080);
  clickory::testing::TempDir tmp;
  tracker::set_capture_directory((tmp.path() / "captures").string());

  auto args = std::vector<std::string>{clickory::testing::CHROMIUM};
  for (auto& f : clickory::testing::quiet_chromium_flags(tmp.path() / "profile")) args.push_back(f);
  for (const char* f : {"--window-position=0,0", "--window-size=1920,1080", "--test-type"})
    args.push_back(f);
  args.push_back(clickory::testing::data_url(test_page()));
  clickory::testing::ChildGroup browser(args);

  platform::WindowHandle hwnd = 0;
  if (!wait_until([&] { return (hwnd = find_browser_window()) != 0; }, 30)) {
    std::fprintf(stderr, "no browser window appeared\n");
    return 1;
  }
  platform::current()->activate_window(hwnd);
  auto rect = *platform::current()->get_window_rect(hwnd);
  // Frame A: the page once it has painted and rests; frame B: after its script changed it.
  wait_until([&] { return platform::current()->get_window_text(hwnd).find("Order overview") == 0; },
             30);
  RgbImage a;
  wait_until(
      [&] {
        RgbImage g = grab_raw(hwnd);
        bool still = !a.empty() && g.pixels == a.pixels;
        a = std::move(g);
        return still;
      },
      20);
  RgbImage b;
  wait_until(
      [&] {
        b = grab_raw(hwnd);
        return web::_area_changed_enough(b, a);
      },
      20);
  wait_until(
      [&] {
        RgbImage g = grab_raw(hwnd);
        bool still = g.pixels == b.pixels;
        b = std::move(g);
        return still;
      },
      10);
  imaging::write_png(a, tmp.path() / "frame_a.png");
  imaging::write_png(b, tmp.path() / "frame_b.png");
  std::printf("browser window %lu: %s, frames %dx%d\n", static_cast<unsigned long>(hwnd),
              tracker::format_rect(rect).c_str(), b.width, b.height);

  const RgbImage blurred_a = imaging::gaussian_blur(a, web::BLUR_RADIUS);
  const RgbImage blurred_b = imaging::gaussian_blur(b, web::BLUR_RADIUS);
  const RgbImage saved_b = blurred_b;
  double grab = median_ms(rounds, [&] { grab_raw(hwnd); });
  double blur = median_ms(rounds, [&] { imaging::gaussian_blur(b, web::BLUR_RADIUS); });
  double hash = median_ms(rounds, [&] { web::_phash_bytes(blurred_b); });
  double test_same = median_ms(rounds, [&] { web::_area_changed_enough(blurred_b, saved_b); });
  double test_changed = median_ms(rounds, [&] { web::_area_changed_enough(blurred_b, blurred_a); });
  double png =
      median_ms(rounds, [&] { imaging::write_png(blurred_b, tmp.path() / "png_probe.png"); });
  // Cycles as the watcher runs them: the grab is fresh, the blurred frame reuses storage.
  RgbImage frame;
  double unchanged = median_ms(rounds, [&] {
    RgbImage raw = grab_raw(hwnd);
    imaging::gaussian_blur_into(raw, web::BLUR_RADIUS, frame);
    if (web::_area_changed_enough(frame, saved_b)) {
      auto box = imaging::difference_bbox(frame, saved_b);
      std::fprintf(stderr, "the page moved: %d %d %d %d\n", box->left, box->top, box->right,
                   box->bottom);
      std::exit(1);
    }
  });
  int saves = 0;
  web::WebShotSaver saver(tmp.path() / "saved", 0.0, 10, 8);
  RgbImage flip = b;
  int round = 0;
  double changed = median_ms(rounds, [&] {
    grab_raw(hwnd);  // the cycle's grab; the changed page is frame B with a new block each time
    ++round;
    for (int y = 300; y < 360; ++y)
      for (int x = 0; x < 60; ++x) flip.at((round * 61) % 1800 + x, y)[0] ^= 0xff;
    imaging::gaussian_blur_into(flip, web::BLUR_RADIUS, frame);
    if (web::_area_changed_enough(frame, blurred_a) && saver.save_if_new(frame)) ++saves;
  });

  // The watcher itself on the focused, still page: cycles measured from the inside, then
  // its CPU share over a quarter minute, the X server's share for the grabs beside it.
  auto watcher_dir = tmp.path() / "watcher";
  web::WebWatcher watcher(hwnd, watcher_dir, true, web::WEB_MIN_SAVE_INTERVAL);
  watcher.run_cycle();  // first frame
  double cycle = median_ms(rounds, [&] { watcher.run_cycle(); });
  web::WebWatcher threaded(hwnd, watcher_dir, true, web::WEB_MIN_SAVE_INTERVAL);
  threaded.start();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  pid_t server = find_x_server();
  const double span = 15.0;
  double self0 = self_cpu_seconds(), server0 = server > 0 ? process_cpu_seconds(server) : 0;
  auto t0 = Steady::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(span));
  double wall = ms_since(t0) / 1000.0;
  double self_share = 100.0 * (self_cpu_seconds() - self0) / wall;
  double server_share = server > 0 ? 100.0 * (process_cpu_seconds(server) - server0) / wall : -1;
  threaded.stop();

  auto latencies = settle_latencies_ms(tmp.path(), hwnd);

  auto peer = run_peer(desktop.display(), rect, tmp.path() / "frame_a.png",
                       tmp.path() / "frame_b.png", tmp.path(), rounds);

  std::printf("\n%-34s %12s %12s %9s   %s\n", "step (median)", "Clickory", "Pillow", "ratio",
              "goal");
  row("grab", grab, peer["grab"], "");
  row("blur (sigma 0.4)", blur, peer["blur"], "");
  row("change test, unchanged", test_same, 0, "");
  row("change test, changed", test_changed, 0, "");
  row("hash (64x64 reduce + MD5)", hash, peer["hash"], "<= 2 ms");
  row("PNG write (ours: level 1)", png, 0, "");
  row("unchanged cycle: grab+blur+test", unchanged, peer["unchanged"], "<= 5 ms");
  row("changed and saved cycle", changed, peer["changed"], "<= 35 ms");
  row("watcher cycle, still page", cycle, peer["unchanged"], "");
  std::printf(
      "\nwatcher CPU, focused still page, %.0f s: %.2f %% of one core (goal <= 3 %%);"
      " X server meanwhile: %.2f %%\n",
      wall, self_share, server_share);
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    const double floor = 1000.0 * (web::SETTLE_SEC + web::CAPTURE_INTERVAL_SEC);
    std::printf(
        "change on screen to its shot, %zu changes: median %.0f ms, worst %.0f ms; floor (settle"
        " time + one cycle) %.0f ms: %.2fx (goal <= 1.0x)\n",
        latencies.size(), latencies[latencies.size() / 2], latencies.back(), floor, latencies.back() / floor);
  }
  std::printf("saved %d changed frames; %zu files from the threaded watcher\n", saves,
              static_cast<std::size_t>(
                  std::distance(std::filesystem::directory_iterator(watcher_dir), {})));
  browser.kill_all();
  desktop.stop();
  return 0;
}
