// The sensitive-text finder on one thread, the same work in every build, for
// scripts/windows-redact-bench.sh to set side by side. For each PNG of a folder:
//   "shot <name> <median milliseconds> <hits>" and a line "hit <name> <kind> x y w h" a hit,
// then, for the floor, each picture exactly as OCR gets it in each pass, written into the
// output folder: "floor <file> <page segmentation> <pixels an inch>".
// Usage: redact_system_bench SHOTS_DIR OUT_DIR   (the model: CLICKORY_TESSDATA or the usual place)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/rgb_image.h"
#include "common/utf8_path.h"
#include "imaging/picture_codec.h"
#include "imaging/png_file.h"
#include "redact/finder_settings.h"
#include "redact/gray_image.h"
#include "redact/ocr_engine.h"
#include "redact/sensitive_text.h"

namespace fs = std::filesystem;
using namespace clickory;

namespace {

constexpr int RUNS = 3;
// As the finder tells OCR (a screen's 96 pixels an inch, times the pass's enlargement).
constexpr int SCREEN_PIXELS_PER_INCH = 96;

RgbImage rgb_of(const redact::GrayImage& gray) {
  RgbImage picture(gray.width, gray.height);
  for (int y = 0; y < gray.height; ++y)
    for (int x = 0; x < gray.width; ++x) std::fill_n(picture.at(x, y), 3, gray.at(x, y));
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: redact_system_bench SHOTS_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path shots = path_from_utf8(argv[1]);
  const fs::path out = path_from_utf8(argv[2]);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(shots))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  fs::create_directories(out);
  try {
    redact::SensitiveTextFinder finder;
    const redact::FinderSettings settings;
    for (const fs::path& file : files) {
      const RgbImage picture = imaging::read_rgb(file);
      std::vector<double> times;
      std::vector<redact::Hit> hits;
      for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        hits = finder.find(picture);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
      std::sort(times.begin(), times.end());
      const std::string name = utf8_of(file.filename());
      std::printf("shot %s %.1f %zu\n", name.c_str(), times[RUNS / 2], hits.size());
      for (const redact::Hit& h : hits)
        std::printf("hit %s %s %d %d %d %d\n", name.c_str(),
                    std::string(redact::kind_name(h.kind)).c_str(), h.box.x, h.box.y, h.box.width,
                    h.box.height);
      for (std::size_t p = 0; p < settings.passes.size(); ++p) {
        const redact::OcrPass& pass = settings.passes[p];
        const fs::path prepared =
            out / path_from_utf8(utf8_of(file.stem()) + "-pass" + std::to_string(p) + ".png");
        imaging::write_png(rgb_of(redact::prepared_for(picture, pass)), prepared);
        std::printf("floor %s %d %d\n", utf8_of(prepared.filename()).c_str(),
                    pass.page_segmentation, SCREEN_PIXELS_PER_INCH * pass.scale);
      }
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "redact_system_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
