// Export speed side by side with its peers, in one run on the same 1920x1080 screenshots:
//   Word report of 50 screenshots: ours / python-docx / a stored zip of the same files (floor)
//   GIF of 20 frames: ours / Pillow (optimize off) / ffmpeg palettegen+paletteuse,
//   with time, peak memory (each in a child process) and mean PSNR against the sources.
//   Session summary of 50 screenshots: `clickory export summary` (start-up included) / the
//   same export through the library in one process.
// Run: build-dir/bench/exports/export_bench [work-dir] [summaryonly]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/console.h"
#include "imaging/png_file.h"
#include "imaging/vips_image.h"
#include "util/custom_exporter.h"
#include "util/message_boxes.h"
#include "util/session_exporter.h"
#include "util/video_exporter.h"

namespace fs = std::filesystem;
using namespace clickory;

namespace {

struct Outcome {
  double seconds = 0;  // wall time of the whole process
  long peak_kb = 0;
  double work_seconds = NAN;  // the time the work itself took, as the process printed it
};

// Runs `work` in a child so its peak memory is its own; the child prints nothing.
Outcome in_child(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    try {
      work();
      _exit(0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      _exit(1);
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "child failed\n");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

Outcome program(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::string report = (fs::temp_directory_path() / ("export-bench-" + std::to_string(getpid()))).string();
  Outcome o = in_child([&] {
    int fd = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    execvp(args[0], args.data());
    _exit(127);
  });
  if (FILE* f = std::fopen(report.c_str(), "r")) {
    double s = 0;
    if (std::fscanf(f, "%lf", &s) == 1) o.work_seconds = s;
    std::fclose(f);
  }
  fs::remove(report);
  return o;
}

template <typename F>
int timed(F work) {
  auto start = std::chrono::steady_clock::now();
  work();
  std::printf("%f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}

std::string screen_text(int index) {
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += "Step " + std::to_string(index) + "." + std::to_string(line) +
            "  Order #" + std::to_string(100000 + index * 97 + line * 13) +
            " | Customer account settings, invoice address, delivery options, status: " +
            (line % 3 ? "open" : "shipped") + "\n";
  return text;
}

// A text-heavy 1920x1080 screenshot: a title bar, a side panel and forty lines of text.
void make_screenshot(const fs::path& path, int index) {
  imaging::VipsRef text;
  std::string markup = screen_text(index);
  if (vips_text(text.out(), markup.c_str(), "width", 1500, "dpi", 72, "font", "DejaVu Sans 17", nullptr))
    throw imaging::vips_failure("text");
  RgbImage shot(1920, 1080);
  std::fill(shot.pixels.begin(), shot.pixels.end(), 255);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      std::uint8_t* p = shot.at(x, y);
      if (y < 48) p[0] = 40, p[1] = 60 + index, p[2] = 120;
      else if (x < 300) p[0] = p[1] = p[2] = static_cast<std::uint8_t>(235 - (y / 40 % 2) * 10);
    }
  RgbImage glyphs = [&] {
    imaging::VipsRef u8;
    vips_cast_uchar(text.get(), u8.out(), nullptr);
    int w = vips_image_get_width(u8.get()), h = vips_image_get_height(u8.get());
    size_t size = 0;
    auto* mem = static_cast<std::uint8_t*>(vips_image_write_to_memory(u8.get(), &size));
    RgbImage g(w, h);
    for (int i = 0; i < w * h; ++i) g.pixels[i * 3] = g.pixels[i * 3 + 1] = g.pixels[i * 3 + 2] = mem[i];
    g_free(mem);
    return g;
  }();
  for (int y = 0; y < glyphs.height && y + 70 < 1080; ++y)
    for (int x = 0; x < glyphs.width && x + 340 < 1920; ++x) {
      std::uint8_t ink = glyphs.at(x, y)[0];
      std::uint8_t* p = shot.at(x + 340, y + 70);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * (255 - ink) / 255 + (c == 2 ? ink / 3 : 0));
    }
  imaging::ensure_vips();
  imaging::VipsRef image = imaging::wrap_rgb(shot);
  if (vips_pngsave(image.get(), path.c_str(), "compression", 6, nullptr)) throw imaging::vips_failure("png");
}

Outcome stored_zip(const std::vector<fs::path>& files, const fs::path& out) {
  return in_child([&] {  // libzip starts no threads, so a plain fork is safe here
    auto start = std::chrono::steady_clock::now();
    int err = 0;
    zip_t* z = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (size_t i = 0; i < files.size(); ++i) {
      zip_source_t* src = zip_source_file(z, files[i].c_str(), 0, -1);
      zip_int64_t idx = zip_file_add(z, ("media/" + std::to_string(i) + ".png").c_str(), src, 0);
      zip_set_file_compression(z, idx, ZIP_CM_STORE, 0);
    }
    zip_close(z);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "  (stored zip inside its process: %.3f s)\n", took);
  });
}

std::vector<std::uint8_t> decode_all_frames(const fs::path& gif) {
  std::string cmd = "ffmpeg -v error -i '" + gif.string() + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::vector<std::uint8_t> out;
  std::uint8_t buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(pipe);
  return out;
}

double mean_psnr(const fs::path& gif, const std::vector<fs::path>& sources) {
  std::vector<std::uint8_t> frames = decode_all_frames(gif);
  size_t frame_bytes = 1920 * 1080 * 3;
  if (frames.size() < frame_bytes * sources.size()) return NAN;
  double sum = 0;
  for (size_t f = 0; f < sources.size(); ++f) {
    RgbImage src = imaging::read_rgb(sources[f]);
    double se = 0;
    for (size_t i = 0; i < frame_bytes; ++i) {
      double d = double(src.pixels[i]) - frames[f * frame_bytes + i];
      se += d * d;
    }
    double mse = se / frame_bytes;
    sum += mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  }
  return sum / sources.size();
}

void print_row(const char* what, const Outcome& o, double psnr = NAN) {
  std::printf("  %-34s %7.2f s process", what, o.seconds);
  if (!std::isnan(o.work_seconds)) std::printf(" (%5.2f s work)", o.work_seconds);
  std::printf("  %8.1f MB peak", o.peak_kb / 1024.0);
  if (!std::isnan(psnr)) std::printf("  PSNR %5.2f dB", psnr);
  std::printf("\n");
}

// The median of runs taken in turn with the other side's, so that both meet the same load.
Outcome median(std::vector<Outcome> runs) {
  std::sort(runs.begin(), runs.end(), [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

// The command line against the library, each in a process of its own, start-up included.
int compare_summary(const std::string& self, const fs::path& work) {
  fs::create_directories(work / "out");
  std::printf("Session summary, 50 screenshots of 1920x1080, no model step (median of 9 runs each)\n");
  std::vector<Outcome> library, command;
  for (int i = 0; i < 9; ++i) {
    library.push_back(program({self, work.string(), "summary"}));
    command.push_back(program({CLICKORY_PROGRAM, "export", "summary", (work / "shots").string(), "-o",
                               (work / "out" / "command_summary.docx").string()}));
  }
  Outcome lib = median(library), cmd = median(command);
  print_row("library in one process", lib);
  print_row("clickory export summary", cmd);
  std::printf("  ratio command/library (whole processes): %.2f\n\n", cmd.seconds / lib.seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "clickory-export-bench";
  fs::create_directories(work / "shots");
  console::set_echo(false);
  std::vector<fs::path> shots;
  for (int i = 0; i < 50; ++i) {
    fs::path p = work / "shots" / ("screenshot_" + std::to_string(100 + i) + ".png");
    if (!fs::exists(p)) make_screenshot(p, i);
    shots.push_back(p);
  }
  std::string peers = std::string(CLICKORY_BENCH_SCRIPTS) + "/peers.py";
  std::string self = fs::read_symlink("/proc/self/exe").string();
  // The measured exports run in a fresh process of their own (libvips' threads do not
  // survive a plain fork), so their time and peak memory are theirs alone.
  std::vector<ScreenshotRecord> records;
  for (size_t i = 0; i < shots.size(); ++i)
    records.push_back({shots[i].string(), "Step " + std::to_string(i + 1) + " of the recorded session", true, false});
  std::vector<ScreenshotRecord> frame_records(records.begin(), records.begin() + 20);
  std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "report") return timed([&] { util::export_with_descriptions(records, (work / "out").string(), "ours"); });
  if (mode == "gif")
    return timed([&] { util::export_screenshots_as_video(frame_records, (work / "out").string(), "ours", 2.0); });

  if (mode == "summary")
    return timed([&] {
      util::set_message_box_handler([](util::BoxKind, const std::string&, const std::string&) {});
      util::export_session_summary((work / "shots").string(), (work / "out" / "library_summary.docx").string());
    });

  if (mode == "baseline") return 0;  // the process alone, for the memory figures
  if (mode == "summaryonly") return compare_summary(self, work);
  if (mode == "gifonly") {
    Outcome g = program({self, work.string(), "gif"});
    print_row("clickory process without work", program({self, work.string(), "baseline"}));
    print_row("clickory (libvips + own encoder)", g, mean_psnr(work / "out" / "ours.gif", std::vector<fs::path>(shots.begin(), shots.begin() + 20)));
    return 0;
  }
  std::printf("Word report, 50 screenshots of 1920x1080\n");
  Outcome ours = program({self, work.string(), "report"});
  std::vector<std::string> py = {"/usr/bin/python3", peers, "docx", (work / "out" / "peer.docx").string()};
  for (auto& s : shots) py.push_back(s.string());
  Outcome peer = program(py);
  Outcome floor = stored_zip(shots, work / "out" / "floor.zip");
  print_row("clickory", ours);
  print_row("python-docx", peer);
  print_row("stored zip of the same files", floor);
  std::printf("  ratio of the work: ours/floor %.2f, ours/python-docx %.2f\n\n", ours.work_seconds / floor.seconds,
              ours.work_seconds / peer.work_seconds);

  compare_summary(self, work);

  std::printf("GIF, 20 frames of 1920x1080\n");
  std::vector<fs::path> frames(shots.begin(), shots.begin() + 20);
  Outcome gif = program({self, work.string(), "gif"});
  std::vector<std::string> pil = {"/usr/bin/python3", peers, "gif", (work / "out" / "pillow.gif").string(), "2000"};
  for (auto& f : frames) pil.push_back(f.string());
  Outcome pillow = program(pil);
  fs::create_directories(work / "seq");
  for (size_t i = 0; i < frames.size(); ++i) {
    fs::path link = work / "seq" / ("f" + std::to_string(10 + i) + ".png");
    if (!fs::exists(link)) fs::create_symlink(frames[i], link);
  }
  Outcome ff = program({"ffmpeg", "-y", "-v", "error", "-framerate", "0.5", "-start_number", "10", "-i",
                        (work / "seq" / "f%02d.png").string(), "-filter_complex",
                        "split[a][b];[a]palettegen[p];[b][p]paletteuse", (work / "out" / "ffmpeg.gif").string()});
  print_row("clickory process without work", program({self, work.string(), "baseline"}));
  print_row("clickory (libvips + own encoder)", gif, mean_psnr(work / "out" / "ours.gif", frames));
  print_row("Pillow save_all optimize=False", pillow, mean_psnr(work / "out" / "pillow.gif", frames));
  print_row("ffmpeg palettegen/paletteuse", ff, mean_psnr(work / "out" / "ffmpeg.gif", frames));
  std::printf("  ratio ours/Pillow: time of the work %.2f, peak memory %.2f\n", gif.work_seconds / pillow.work_seconds,
              double(gif.peak_kb) / pillow.peak_kb);
  return 0;
}
