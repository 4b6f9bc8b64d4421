// One line per measurement: "<name> <median milliseconds> <bytes>", for the same work in
// every build: the screen grab alone, a desktop shot with its ring written as PNG, and the
// Word report of 50 shots.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/rgb_image.h"
#include "common/utf8_path.h"
#include "imaging/png_file.h"
#include "platform/platform.h"
#include "tracker/screenshot.h"
#include "util/custom_exporter.h"
#include "util/screenshot_record.h"

namespace fs = std::filesystem;
using namespace clickory;

namespace {

template <typename Work>
double median_ms(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A desktop-like picture that is the same in every build: flat panels, lines of "text" and
// a photo-like gradient, as a live grab would hold (Wine's grab of the X screen is not the
// screen the Linux build sees).
RgbImage desktop_like_picture() {
  RgbImage picture(1920, 1080);
  std::uint32_t seed = 12345;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      std::uint8_t* p = picture.at(x, y);
      bool panel = (x / 480 + y / 270) % 2 == 0;
      bool text_row = (y % 18) < 11 && (x % 640) > 40 && (x % 640) < 560;
      seed = seed * 1103515245u + 12345u;
      bool ink = text_row && ((seed >> 16) % 3 == 0);
      std::uint8_t base = panel ? 240 : 225;
      if (x > 1400 && y > 700) {
        p[0] = static_cast<std::uint8_t>(x / 8), p[1] = static_cast<std::uint8_t>(y / 5), p[2] = 120;
      } else {
        p[0] = p[1] = p[2] = ink ? 30 : base;
      }
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: system_bench WORK_FOLDER\n");
    return 2;
  }
  fs::path work = path_from_utf8(argv[1]);
  fs::create_directories(work / "shots");
  tracker::initialize_capture_settings();
  tracker::set_capture_directory(utf8_of(work / "shots"));
  tracker::set_screenshot_mode("always");
  tracker::set_click_marker_enabled(true);

  RgbImage picture = desktop_like_picture();
  double encode = median_ms(15, [&] { imaging::write_png(picture, work / "encoded.png"); });
  std::printf("png %.1f %ju\n", encode, static_cast<std::uintmax_t>(fs::file_size(work / "encoded.png")));

  // The grab alone, through the platform, into the same picture each time as shots do.
  auto grabber = platform::current()->open_screen_grabber();
  auto screen = platform::current()->get_virtual_screen();
  RgbImage grabbed;
  double grab = median_ms(15, [&] { grabber->grab_into(grabbed, screen.x, screen.y, screen.width, screen.height); });
  std::printf("grab %.1f %ju\n", grab, static_cast<std::uintmax_t>(grabbed.pixels.size()));
  grabber.reset();

  std::vector<std::string> shots;
  double shot = median_ms(15, [&] {
    if (auto path = tracker::take_screenshot_and_highlight(400, 300, std::nullopt)) shots.push_back(*path);
  });
  if (shots.empty()) {
    std::fprintf(stderr, "system_bench: no shot could be taken\n");
    return 1;
  }
  std::uintmax_t bytes = fs::file_size(path_from_utf8(shots.front()));
  std::printf("shot %.1f %ju\n", shot, bytes);

  std::vector<ScreenshotRecord> records;
  for (int i = 0; i < 50; ++i) records.push_back({shots[i % shots.size()], "Step " + std::to_string(i + 1)});
  double report = median_ms(3, [&] { util::export_with_descriptions(records, utf8_of(work), utf8_of(work / "report.docx")); });
  std::printf("report %.1f %ju\n", report, static_cast<std::uintmax_t>(fs::file_size(work / "report.docx")));
  return 0;
}
