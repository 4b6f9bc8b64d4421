// Start-up time of the clickory program, from process start until its main window is mapped,
// side by side in one run with the floor: wish showing an empty window of the same size.
// Both run on a private X server with openbox, alternately, in a fresh temporary home.
// Run by hand: build-dir/bench/startup/startup_bench [rounds]

// clang-format off
// gtest (through the desktop helper) must come before Xlib, whose macros clash with it.
#include "support/temp_dir.h"
#include "support/xvfb_session.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string title_of(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False, utf8, &type,
                         &format, &items, &after, &data) == Success &&
      data)
    title.assign(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  return title;
}

// Whether a managed top-level window with `title` is viewable now.
bool mapped(Display* d, const std::string& title) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                         1024, False, XA_WINDOW, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    auto* windows = reinterpret_cast<Window*>(data);
    for (unsigned long i = 0; i < items && !found; ++i) {
      XWindowAttributes attributes;
      found = title_of(d, windows[i]) == title &&
              XGetWindowAttributes(d, windows[i], &attributes) &&
              attributes.map_state == IsViewable;
    }
  }
  if (data) XFree(data);
  return found;
}

// Milliseconds from fork until the window is viewable; the process is killed afterwards.
double time_to_window(const std::vector<std::string>& argv, const fs::path& home,
                      const fs::path& cwd, const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  double ms = -1;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
    if (mapped(d, title)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  return ms;
}

// Milliseconds until the program gives up on a display that does not exist: the cost of
// loading the program and its libraries and starting Tcl, without any window.
double time_to_fail(const std::vector<std::string>& argv, const fs::path& home,
                    const fs::path& cwd) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("DISPLAY", ":9999", 1);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Windows of the killed runs vanish while they are being looked at.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1280, 1024);
  clickory::testing::TempDir dir;
  fs::create_directories(dir / "home");
  fs::path script = dir / "floor.tcl";
  std::ofstream(script) << "wm title . {Clickory bench floor}\nwm geometry . 950x750\n";

  std::vector<double> ours, floor, ours_bare, floor_bare;
  for (int i = 0; i < rounds + 1; ++i) {
    double f = time_to_window({"/usr/bin/wish", script.string()}, dir / "home", dir.path(),
                              "Clickory bench floor");
    double o = time_to_window({CLICKORY_PROGRAM}, dir / "home", dir.path(),
                              "Clickory - Every Step on Record");
    if (i == 0) continue;  // warm the file cache for both
    if (f < 0 || o < 0) {
      std::fprintf(stderr, "a window did not appear\n");
      return 1;
    }
    floor.push_back(f);
    ours.push_back(o);
    floor_bare.push_back(
        time_to_fail({"/usr/bin/wish", script.string()}, dir / "home", dir.path()));
    ours_bare.push_back(time_to_fail({CLICKORY_PROGRAM}, dir / "home", dir.path()));
  }
  double m_ours = median(ours), m_floor = median(floor);
  std::printf("start-up to mapped main window, median of %d rounds\n", rounds);
  std::printf("  clickory (classic window)  %8.1f ms  (min %.1f, max %.1f)\n", m_ours,
              *std::min_element(ours.begin(), ours.end()),
              *std::max_element(ours.begin(), ours.end()));
  std::printf("  wish, empty 950x750 window %8.1f ms  (min %.1f, max %.1f)\n", m_floor,
              *std::min_element(floor.begin(), floor.end()),
              *std::max_element(floor.begin(), floor.end()));
  std::printf("  ratio                      %8.2fx  (goal: within 1.5x)\n", m_ours / m_floor);
  std::printf("without a display (program and libraries loaded, Tcl started, no window)\n");
  std::printf("  clickory                   %8.1f ms\n", median(ours_bare));
  std::printf("  wish                       %8.1f ms\n", median(floor_bare));
  return 0;
}
