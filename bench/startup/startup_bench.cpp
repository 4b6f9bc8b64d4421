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

// Milliseconds of processor time the process has used so far, all its live threads
// together. Unlike the wall-clock time it hardly moves when other work shares the machine.
double cpu_ms(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    if (stat >> on_cpu) ns += on_cpu;
  }
  return ns / 1e6;
}

struct Timing {
  double wall_ms = -1;  // from fork until the window is viewable
  double cpu_ms = -1;   // processor time used by then
};

// Starts the program and times it until its window is viewable; it is killed afterwards.
Timing time_to_window(const std::vector<std::string>& argv, const fs::path& home,
                      const fs::path& cwd, const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  auto start = Clock::now();
  std::fflush(stdout);  // the child must not print what is still buffered here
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
  Timing t;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
    if (mapped(d, title)) {
      t.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      t.cpu_ms = cpu_ms(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  return t;
}

// Milliseconds until the program gives up on a display that does not exist: the cost of
// loading the program and its libraries and starting Tcl, without any window.
double time_to_fail(const std::vector<std::string>& argv, const fs::path& home,
                    const fs::path& cwd) {
  auto start = Clock::now();
  std::fflush(stdout);  // the child must not print what is still buffered here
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

struct Spread {
  double median, min, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

void print_row(const char* name, const std::vector<double>& times) {
  Spread s = spread(times);
  std::printf("  %-34s %8.1f ms  (min %.1f, max %.1f)\n", name, s.median, s.min, s.max);
}

// Times both sides alternately (after one warm-up round each) and prints them with the
// ratio of their medians. False when a window did not appear.
bool compare(const char* heading, const char* ours_name, const std::vector<std::string>& ours,
             const std::string& ours_title, const char* floor_name,
             const std::vector<std::string>& floor, const std::string& floor_title,
             double goal, int rounds, const fs::path& home, const fs::path& cwd) {
  std::vector<double> ours_ms, floor_ms, ours_cpu, floor_cpu;
  for (int i = 0; i < rounds + 1; ++i) {
    Timing f = time_to_window(floor, home, cwd, floor_title);
    Timing o = time_to_window(ours, home, cwd, ours_title);
    if (f.wall_ms < 0 || o.wall_ms < 0) {
      std::fprintf(stderr, "%s: a window did not appear\n", heading);
      return false;
    }
    if (i == 0) continue;  // warms the file cache for both
    floor_ms.push_back(f.wall_ms);
    ours_ms.push_back(o.wall_ms);
    floor_cpu.push_back(f.cpu_ms);
    ours_cpu.push_back(o.cpu_ms);
  }
  std::printf("%s, median of %d rounds\n", heading, rounds);
  print_row(ours_name, ours_ms);
  print_row(floor_name, floor_ms);
  if (goal > 0)
    std::printf("  %-34s %8.2fx  (goal: within %.1fx)\n", "ratio",
                spread(ours_ms).median / spread(floor_ms).median, goal);
  else
    std::printf("  %-34s %8.2fx\n", "ratio", spread(ours_ms).median / spread(floor_ms).median);
  std::printf(" processor time used until then (steadier on a busy machine)\n");
  print_row(ours_name, ours_cpu);
  print_row(floor_name, floor_cpu);
  std::printf("  %-34s %8.2fx\n", "ratio", spread(ours_cpu).median / spread(floor_cpu).median);
  return true;
}

// The program laid out as installed, with the modern front end chosen.
fs::path modern_layout(const fs::path& dir) {
  const fs::path built = fs::path(CLICKORY_PROGRAM).parent_path();
  fs::create_directories(dir);
  for (const char* file : {"clickory", "libclickory_modern.so", "clickory.ico"})
    fs::copy_file(built / file, dir / file, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "ui_config.json") << R"({"ui_framework": "qt"})";
  return dir / "clickory";
}

}  // namespace

int main(int argc, char** argv) {
  // Windows of the killed runs vanish while they are being looked at.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1280, 1024);
  clickory::testing::TempDir dir;
  const fs::path home = dir / "home";
  fs::create_directories(home);
  fs::path script = dir / "floor.tcl";
  std::ofstream(script) << "wm title . {Clickory bench floor}\nwm geometry . 950x750\n";
  const std::string title = "Clickory - Every Step on Record";

  // The build tree ships ui_config.json choosing the classic front end.
  if (!compare("classic start-up to mapped main window", "clickory (classic window)",
               {CLICKORY_PROGRAM}, title, "wish, empty 950x750 window",
               {"/usr/bin/wish", script.string()}, "Clickory bench floor", 1.5, rounds, home,
               dir.path()))
    return 1;
  // What a single line of text costs on its own: the font machinery (fontconfig, Xft)
  // that any window with text starts and the empty floor never does.
  fs::path text_script = dir / "floor_text.tcl";
  std::ofstream(text_script) << "wm title . {Clickory bench text}\nwm geometry . 950x750\n"
                                "pack [label .l -text Clickory -font {Helvetica 12}]\n";
  if (!compare("the floor with one line of text", "wish, one label",
               {"/usr/bin/wish", text_script.string()}, "Clickory bench text",
               "wish, empty 950x750 window", {"/usr/bin/wish", script.string()},
               "Clickory bench floor", 0, rounds, home, dir.path()))
    return 1;
  std::vector<double> ours_bare, floor_bare;
  for (int i = 0; i < rounds; ++i) {
    floor_bare.push_back(time_to_fail({"/usr/bin/wish", script.string()}, home, dir.path()));
    ours_bare.push_back(time_to_fail({CLICKORY_PROGRAM}, home, dir.path()));
  }
  std::printf("without a display (program and libraries loaded, Tcl started, no window)\n");
  print_row("clickory", ours_bare);
  print_row("wish", floor_bare);

#if defined(QT_FLOOR_PROGRAM)
  if (!compare("modern start-up to mapped main window", "clickory (modern window)",
               {modern_layout(dir / "app").string()}, title, "Qt, empty 950x750 QMainWindow",
               {QT_FLOOR_PROGRAM}, "Clickory bench floor Qt", 1.3, rounds, home, dir.path()))
    return 1;
  if (!compare("the Qt floor with one line of text", "Qt, one label",
               {QT_FLOOR_PROGRAM, "--text"}, "Clickory bench text Qt",
               "Qt, empty 950x750 QMainWindow", {QT_FLOOR_PROGRAM}, "Clickory bench floor Qt", 0,
               rounds, home, dir.path()))
    return 1;
#endif
  return 0;
}
