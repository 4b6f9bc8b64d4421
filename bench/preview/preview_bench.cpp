// Opening the preview-and-edit screen over 300 screenshots of 1920x1080, side by side in one
// run with the floor: decoding the same files into 400-pixel-wide thumbnails with the reader
// the screen uses (libvips; on Windows the picture codec) on every core. Each run happens in a
// fresh child process (no warm caches but the OS's file cache, which both sides share). Prints
// medians, the ratios, the memory the screen holds and the time of each scroll step through all
// cards. The first screenful (the window shown with the cards in view, their thumbnails in) is set
// beside the floor of decoding just those files, and the memory held beside what the floor holds.
// The cores are those the process may use: compare `taskset -c 0,1 preview_bench` with a run on
// every core. Run: build-dir/bench/preview/preview_bench [work-dir] CLICKORY_BENCH_RUNS sets the
// runs (5), CLICKORY_BENCH_SHOTS the screenshots (300). The Windows build (under Wine,
// scripts/windows-bench.sh) starts itself for each run and measures no memory.
#ifdef _WIN32
#include <QProcess>
#include <QStringList>

#include "imaging/picture_codec.h"
#else
// clang-format off
#include "imaging/vips_image.h"  // GLib before Qt
// clang-format on

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/utf8_path.h"
#include "modern/gui/qt_preview_edit.h"

namespace fs = std::filesystem;
using namespace clickory;
using modern::QtPreviewEditScreen;

namespace {

int SHOTS = 300;  // CLICKORY_BENCH_SHOTS overrides
int RUNS = 5;     // CLICKORY_BENCH_RUNS overrides

struct Sample {
  double seconds = 0;          // until every card shows its thumbnail
  double first_shown = 0;      // until the window is shown with its first cards
  double first_screenful = 0;  // until the cards in view show their thumbnails
  int in_view = 0;             // how many cards that is
  double rss_mb = 0;           // resident growth while the screen is open
  double peak_mb = 0;          // peak resident growth
  double widgets_mb = 0;       // resident growth once the cards are built (thumbnails under way)
  double scroll_median_ms = 0;
  double scroll_max_ms = 0;
};

double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#ifdef _WIN32
double rss_mb() { return 0; }
double peak_mb() { return 0; }
int usable_cores() { return std::max(1u, std::thread::hardware_concurrency()); }
#else
double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

double peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The cores this process may run on (taskset narrows them), not those the machine has.
int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, CPU_COUNT(&set));
}
#endif

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A screenshot-like picture: windows with lines of text, different in every file.
void write_shots(const fs::path& dir) {
  fs::create_directories(dir);
  if (fs::exists(dir / "complete")) return;
  std::printf("writing %d screenshots into %s ...\n", SHOTS, utf8_of(dir).c_str());
  std::mt19937 random(7);
  for (int i = 0; i < SHOTS; ++i) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 90));
    QPainter p(&image);
    p.fillRect(60, 40, 1500, 950, QColor(250, 250, 250));
    p.fillRect(60, 40, 1500, 36, QColor(220, 38, 38));
    p.fillRect(1200, 300, 660, 700, QColor(30, 30, 30));
    p.setFont(QFont("DejaVu Sans", 11));
    for (int line = 0; line < 45; ++line) {
      QString text;
      for (int w = 0; w < 14; ++w) text += QString::number(random() % 100000, 36) + " ";
      p.setPen(Qt::black);
      p.drawText(80, 100 + line * 20, text);
      p.setPen(QColor(120, 220, 120));
      if (line < 33) p.drawText(1220, 330 + line * 20, text.left(60));
    }
    p.end();
    image.save(QString::fromStdString(
                   (dir / ("screenshot_" + std::to_string(100000 + i) + ".png")).string()),
               "PNG", 50);
  }
  std::ofstream(dir / "complete") << "ok";
}

#ifdef _WIN32
// The program started again for one run (`--run floor|ours DIR FIRST`), which prints its Sample.
Sample in_child(const QStringList& run) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), QStringList{"--run"} + run);
  Sample s;
  if (!child.waitForFinished(-1) || child.exitCode() != 0) {
    std::fprintf(stderr, "child failed\n");
    return s;
  }
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  const QStringList f = out.mid(out.lastIndexOf("sample ")).simplified().split(' ');
  if (f.size() != 7 || f[0] != "sample") {
    std::fprintf(stderr, "child said nothing usable\n");
    return s;
  }
  s = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toInt(), 0, 0, 0,
       f[5].toDouble(), f[6].toDouble()};
  return s;
}

void print_sample(const Sample& s) {
  std::printf("sample %.6f %.6f %.6f %d %.6f %.6f\n", s.seconds, s.first_shown, s.first_screenful,
              s.in_view, s.scroll_median_ms, s.scroll_max_ms);
}
#else
// Runs `work` in a child, which sends back one Sample through a pipe.
Sample in_child(const std::function<Sample()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Sample s = work();
    if (write(fds[1], &s, sizeof s) != sizeof s) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Sample s;
  if (read(fds[0], &s, sizeof s) != sizeof s) std::fprintf(stderr, "child failed\n");
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return s;
}
#endif

std::vector<fs::path> shot_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") files.push_back(e.path());
  return files;
}

// libvips thumbnails of the files on every core; with `first` > 0 only the first ones in
// name order (the screen's order here, as the files were written in that order).
Sample floor_run(const fs::path& dir, int first = 0) {
#ifndef _WIN32
  imaging::ensure_vips();
#endif
  double rss_before = rss_mb();
  double start = now_s();
  std::vector<fs::path> files = shot_files(dir);
  if (first > 0) {
    std::sort(files.begin(), files.end());
    files.resize(std::min<size_t>(files.size(), first));
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < usable_cores(); ++t)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < files.size();) {
#ifdef _WIN32
        // What the screen's thumbnail reader does: decode, then scale to 400 wide.
        try {
          RgbImage picture = imaging::read_rgb(files[i]);
          const int height = std::max(1, picture.height * 400 / std::max(1, picture.width));
          imaging::resize_rgb(picture, 400, height);
        } catch (const imaging::ImageError&) {
        }
#else
        VipsImage* out = nullptr;
        if (vips_thumbnail(files[i].c_str(), &out, 400, "height", VIPS_MAX_COORD, nullptr) != 0)
          continue;
        size_t size = 0;
        g_free(vips_image_write_to_memory(out, &size));
        g_object_unref(out);
#endif
      }
    });
  for (auto& t : threads) t.join();
  Sample s;
  s.seconds = now_s() - start;
  s.rss_mb = rss_mb() - rss_before;
  s.peak_mb = peak_mb() - rss_before;
  return s;
}

void scroll_through(QtPreviewEditScreen& screen, Sample& s) {
  QScrollBar* bar = screen.findChild<QScrollArea*>()->verticalScrollBar();
  std::vector<double> steps;
  for (int value = 0; value <= bar->maximum(); value += bar->pageStep() / 2) {
    double t = now_s();
    bar->setValue(value);
    screen.repaint();
    steps.push_back((now_s() - t) * 1000);
  }
  s.scroll_median_ms = median(steps);
  s.scroll_max_ms = *std::max_element(steps.begin(), steps.end());
}

Sample our_run(const fs::path& dir) {
  static int argc = 1;
  static char name[] = "preview_bench";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  console::set_sink([](const std::string&) {});
  console::set_echo(false);
  double rss_before = rss_mb();
  Sample s;
  double start = now_s();
  QtPreviewEditScreen screen(utf8_of(dir), WallTime{});
  s.widgets_mb = rss_mb() - rss_before;
  screen.show();
  QCoreApplication::processEvents();
  s.first_shown = now_s() - start;
  auto in_view = [&] {
    std::vector<modern::ScreenshotPreviewFrame*> cards;
    for (auto* card : screen.screenshot_frames)
      if (!card->visibleRegion().isEmpty()) cards.push_back(card);
    return cards;
  };
  for (;;) {
    auto cards = in_view();
    if (!cards.empty() &&
        std::none_of(cards.begin(), cards.end(), [](auto* c) { return c->thumbnail_pending(); })) {
      s.in_view = static_cast<int>(cards.size());
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  screen.repaint();
  s.first_screenful = now_s() - start;
  if (screen.thumbnails_pending()) {
    QEventLoop loop;
    QObject::connect(&screen, &QtPreviewEditScreen::thumbnails_loaded, &loop, &QEventLoop::quit);
    loop.exec();
  }
  screen.repaint();
  s.seconds = now_s() - start;
  s.rss_mb = rss_mb() - rss_before;
  scroll_through(screen, s);
  s.peak_mb = peak_mb() - rss_before;
  return s;
}

void write_shots_with_qt(const fs::path& dir) {
  static int argc = 1;
  static char name[] = "preview_bench";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  write_shots(dir);
}

// Each run in a fresh process, the same on both sides.
#ifdef _WIN32
QString arg(const fs::path& dir) { return QString::fromStdString(utf8_of(dir)); }
void write_shots_in_child(const fs::path& dir) { in_child({"write", arg(dir), "0"}); }
Sample floor_in_child(const fs::path& dir, int first = 0) {
  return in_child({"floor", arg(dir), QString::number(first)});
}
Sample ours_in_child(const fs::path& dir) { return in_child({"ours", arg(dir), "0"}); }

// A run started by in_child: `--run floor|ours|write DIR FIRST`.
int child_run(char** argv) {
  const std::string mode = argv[2];
  const fs::path dir = path_from_utf8(argv[3]);
  Sample s;
  if (mode == "write")
    write_shots_with_qt(dir);
  else if (mode == "floor")
    s = floor_run(dir, std::atoi(argv[4]));
  else
    s = our_run(dir);
  print_sample(s);
  return 0;
}
#else
void write_shots_in_child(const fs::path& dir) {
  in_child([&] {
    write_shots_with_qt(dir);
    return Sample{};
  });
}
Sample floor_in_child(const fs::path& dir, int first = 0) {
  return in_child([&] { return floor_run(dir, first); });
}
Sample ours_in_child(const fs::path& dir) {
  return in_child([&] { return our_run(dir); });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (const char* runs = getenv("CLICKORY_BENCH_RUNS")) RUNS = std::max(1, atoi(runs));
  if (const char* shots = getenv("CLICKORY_BENCH_SHOTS")) SHOTS = std::max(1, atoi(shots));
#ifdef _WIN32
  if (argc == 5 && std::string(argv[1]) == "--run") return child_run(argv);
  // Only for the program's own path, which the runs are started from.
  int driver_argc = 1;
  QCoreApplication driver(driver_argc, argv);
#endif
  fs::path dir =
      argc > 1 ? path_from_utf8(argv[1]) : fs::temp_directory_path() / "clickory-preview-bench";
  // Qt is started only inside children, so every run begins with a fresh process.
  const fs::path captures = dir / ("captures-" + std::to_string(SHOTS));
  write_shots_in_child(captures);
  std::vector<double> floor, floor_rss, floor_peak, ours, shown, screenful, screenful_floor, rss,
      peak, widgets, scroll_median, scroll_max;
  int in_view = 0;
  for (int run = 0; run < RUNS; ++run) {
    Sample bare = floor_in_child(captures);
    floor.push_back(bare.seconds);
    floor_rss.push_back(bare.rss_mb);
    floor_peak.push_back(bare.peak_mb);
    Sample s = ours_in_child(captures);
    in_view = s.in_view;
    screenful_floor.push_back(floor_in_child(captures, s.in_view).seconds);
    ours.push_back(s.seconds);
    shown.push_back(s.first_shown);
    screenful.push_back(s.first_screenful);
    rss.push_back(s.rss_mb);
    peak.push_back(s.peak_mb);
    widgets.push_back(s.widgets_mb);
    scroll_median.push_back(s.scroll_median_ms);
    scroll_max.push_back(s.scroll_max_ms);
  }
  double f = median(floor), o = median(ours);
  std::printf(
      "preview screen over %d screenshots of 1920x1080, %d cores (of %u), median of %d runs\n",
      SHOTS, usable_cores(), std::thread::hardware_concurrency(), RUNS);
#ifdef _WIN32
  std::printf("  floor (picture codec thumbnails, every core) %7.3f s\n", f);
#else
  std::printf("  floor (libvips thumbnails, every core)   %7.3f s\n", f);
#endif
  double sf = median(screenful_floor), so = median(screenful);
  std::printf("  floor: the %d thumbnails of a screenful    %7.3f s\n", in_view, sf);
  std::printf("  ours: window shown with its first cards  %7.3f s\n", median(shown));
  std::printf(
      "  ours: first screenful with thumbnails    %7.3f s   ratio %.2f (goal: within 0.500 s)\n",
      so, so / sf);
  std::printf("  ours: every card with its thumbnail      %7.3f s   ratio %.2f (limit 1.30)\n", o,
              o / f);
#ifndef _WIN32
  std::printf(
      "  memory while open: resident +%.1f MB (%.3f MB a shot), peak +%.1f MB (limit 150 MB at "
      "300, "
      "then 0.2 MB a shot); first cards built: +%.1f MB\n",
      median(rss), median(rss) / SHOTS, median(peak), median(widgets));
  std::printf(
      "  memory of the floor (every decode ended):  resident +%.1f MB, peak +%.1f MB; ours / "
      "floor: "
      "resident %.2f, peak %.2f\n",
      median(floor_rss), median(floor_peak), median(rss) / median(floor_rss),
      median(peak) / median(floor_peak));
#endif
  std::printf("  scrolling, half a page per step: median %.2f ms, worst %.2f ms\n",
              median(scroll_median), median(scroll_max));
  return 0;
}
