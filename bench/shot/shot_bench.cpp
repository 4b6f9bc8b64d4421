// One desktop shot, side by side with its floor and with scrot, at 1920x1080 and 3840x2160
// on a private X server showing text-heavy windows. Prints medians, ratios and file sizes,
// then what libvips' PNG settings would give.
// Usage: shot_bench [iterations [folder to keep our last shot of each size in]]

// Before any X11 header: GoogleTest (behind the private desktop) uses the name None.
#include "support/xvfb_session.h"

#include <spawn.h>
#include <sys/wait.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "floor_png.h"
#include "imaging/vips_image.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "text_desktop.h"
#include "tracker/screenshot.h"

extern char** environ;

namespace clickory::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
  std::vector<double> ours, floor, floor_grab, floor_encode, scrot;
  std::uintmax_t ours_size = 0, floor_size = 0, scrot_size = 0;
};

// Where to keep our last shot of each size for a look (second argument), or nowhere.
fs::path keep_dir;

double ours_once(Figures& f, int x, int y) {
  auto start = Clock::now();
  auto path = tracker::take_screenshot_and_highlight(x, y, std::nullopt);
  double t = ms_since(start);
  if (!path) throw std::runtime_error("our shot failed");
  f.ours_size = fs::file_size(*path);
  if (!keep_dir.empty())
    fs::copy_file(*path, keep_dir / ("shot_" + std::to_string(x * 2) + ".png"),
                  fs::copy_options::overwrite_existing);
  fs::remove(*path);
  return t;
}

double floor_once(Figures& f, ShmScreen& screen, FloorPngEncoder& encoder, const fs::path& out) {
  auto start = Clock::now();
  const RgbImage& frame = screen.grab_rgb();
  f.floor_grab.push_back(ms_since(start));
  auto encode_start = Clock::now();
  const auto& png = encoder.encode(frame);
  write_file(out.string(), png);
  f.floor_encode.push_back(ms_since(encode_start));
  f.floor_size = png.size();
  return ms_since(start);
}

double scrot_once(Figures& f, const fs::path& out) {
  std::vector<std::string> args = {"scrot", "-o", out.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "scrot", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run scrot");
  int status = 0;
  waitpid(pid, &status, 0);
  double t = ms_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("scrot failed");
  f.scrot_size = fs::file_size(out);
  return t;
}

struct Setting {
  int compression;
  int filter;
  const char* filter_name;
};

// Encoding time and size of one frame with libvips' PNG saver at the given settings.
std::pair<double, size_t> vips_png(const RgbImage& frame, Setting s, int runs) {
  std::vector<double> times;
  size_t size = 0;
  for (int i = 0; i < runs; ++i) {
    imaging::VipsRef image = imaging::wrap_rgb(frame);
    void* buffer = nullptr;
    size_t length = 0;
    auto start = Clock::now();
    if (vips_pngsave_buffer(image.get(), &buffer, &length, "compression", s.compression, "filter",
                            s.filter, "strip", TRUE, nullptr))
      throw imaging::vips_failure("pngsave");
    times.push_back(ms_since(start));
    size = length;
    g_free(buffer);
  }
  return {median(times), size};
}

void sweep_png_settings(const RgbImage& frame, const Figures& f) {
  const Setting current{4, VIPS_FOREIGN_PNG_FILTER_NONE, "none"};  // as imaging/png_file.cpp
  double current_encode = vips_png(frame, current, 5).first;
  // What a shot costs besides encoding: grab, ring, file write, log lines.
  double overhead = std::max(0.0, median(f.ours) - current_encode);
  double floor = median(f.floor);
  std::printf("  libvips pngsave settings (shot = %.1f ms besides encoding; goal <= %.1f ms, <= %ju bytes)\n",
              overhead, 1.5 * floor, f.scrot_size);
  std::printf("  %-11s %-6s %10s %10s %12s %s\n", "compression", "filter", "encode ms", "shot ms",
              "bytes", "meets both");
  const Setting settings[] = {
      {1, VIPS_FOREIGN_PNG_FILTER_NONE, "none"}, {2, VIPS_FOREIGN_PNG_FILTER_NONE, "none"},
      {3, VIPS_FOREIGN_PNG_FILTER_NONE, "none"}, {4, VIPS_FOREIGN_PNG_FILTER_NONE, "none"},
      {6, VIPS_FOREIGN_PNG_FILTER_NONE, "none"}, {9, VIPS_FOREIGN_PNG_FILTER_NONE, "none"},
      {1, VIPS_FOREIGN_PNG_FILTER_SUB, "sub"},   {1, VIPS_FOREIGN_PNG_FILTER_UP, "up"},
      {3, VIPS_FOREIGN_PNG_FILTER_SUB, "sub"},   {3, VIPS_FOREIGN_PNG_FILTER_UP, "up"},
      {6, VIPS_FOREIGN_PNG_FILTER_UP, "up"},     {1, VIPS_FOREIGN_PNG_FILTER_ALL, "all"},
      {6, VIPS_FOREIGN_PNG_FILTER_ALL, "all"}};
  for (const Setting& s : settings) {
    auto [encode, size] = vips_png(frame, s, 3);
    double shot = overhead + encode;
    bool meets = shot <= 1.5 * floor && size <= f.scrot_size;
    std::printf("  %-11d %-6s %10.1f %10.1f %12zu %s\n", s.compression, s.filter_name, encode, shot,
                size, meets ? "yes" : "no");
  }
}

void run_size(int width, int height, int iterations, const fs::path& work) {
  testing::PrivateDesktop desktop;
  desktop.start(width, height);
  auto windows = open_text_windows(width, height);
  platform::set_current(platform::make_native_platform());
  fs::path ours_dir = work / ("ours_" + std::to_string(width));
  fs::create_directories(ours_dir);
  tracker::set_capture_directory(ours_dir.string());
  tracker::set_screenshot_mode("always");
  tracker::set_click_marker_enabled(true);

  Display* display = XOpenDisplay(nullptr);
  Figures f;
  {
    ShmScreen screen(display);
    FloorPngEncoder encoder(6);
    fs::path floor_png = work / "floor.png", scrot_png = work / "scrot.png";
    ours_once(f, width / 2, height / 2);  // warm-up: first use of libvips, connections, pools
    floor_once(f, screen, encoder, floor_png);
    f = Figures{};
    // Interleaved, so that the three share whatever load the machine has.
    for (int i = 0; i < iterations; ++i) {
      f.ours.push_back(ours_once(f, width / 2, height / 2));
      f.floor.push_back(floor_once(f, screen, encoder, floor_png));
      f.scrot.push_back(scrot_once(f, scrot_png));
    }
    double ours = median(f.ours), floor = median(f.floor), scrot = median(f.scrot);
    std::printf("\n%dx%d, %d runs, medians\n", width, height, iterations);
    std::printf("  %-34s %9s %12s\n", "", "ms", "bytes");
    std::printf("  %-34s %9.1f %12ju\n", "ours: grab, ring, PNG, write", ours, f.ours_size);
    std::printf("  %-34s %9.1f %12ju\n", "floor: SHM grab + RGB", median(f.floor_grab), std::uintmax_t{0});
    std::printf("  %-34s %9.1f %12ju\n", "floor: libdeflate 6 PNG + write", median(f.floor_encode), f.floor_size);
    std::printf("  %-34s %9.1f %12ju\n", "floor: total", floor, f.floor_size);
    std::printf("  %-34s %9.1f %12ju\n", "scrot (whole command)", scrot, f.scrot_size);
    std::printf("  ours / floor time  %.2f (goal <= 1.50)\n", ours / floor);
    std::printf("  ours / scrot time  %.2f\n", ours / scrot);
    std::printf("  ours / scrot size  %.2f (goal <= 1.00)\n",
                static_cast<double>(f.ours_size) / static_cast<double>(f.scrot_size));
    sweep_png_settings(screen.grab_rgb(), f);
  }
  XCloseDisplay(display);
  windows.clear();
  platform::set_current(nullptr);
  desktop.stop();
}

}  // namespace
}  // namespace clickory::bench

int main(int argc, char** argv) {
  using namespace clickory;
  int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  if (argc > 2) bench::keep_dir = argv[2];
  clickory::testing::TempDir work;
  clickory::testing::ScopedEnv home("HOME", work.path().string());
  console::set_sink([](const std::string&) {});
  console::set_echo(false);
  imaging::ensure_vips();
  try {
    bench::run_size(1920, 1080, iterations, work.path());
    bench::run_size(3840, 2160, std::max(3, iterations / 2), work.path());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shot_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
