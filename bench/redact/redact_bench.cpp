// Sensitive text on the screenshot set of make_shots.py (1920 x 1080 browser pages: forms,
// tables, logs, terminals, mail, settings, coloured buttons; light, grey and dark), for each
// setting tried: recall of the marked items, false boxes a shot, time a shot on one core,
// and beside it the floor, the `tesseract` command reading the same pictures enlarged by the
// same factor with the same page segmentation (one run over the list of pictures, so its
// model is loaded once), with the ratio.
// Last, the batch (find_in_pictures, one finder a thread on every core, or on
// CLICKORY_BENCH_THREADS) beside the floor divided by the threads.
// Run: bench/redact/run.sh [build-dir] (sets OMP_THREAD_LIMIT=1 for both sides: one core).
// Or:  build-dir/bench/redact/redact_bench SHOTS_DIR [--misses] [SETTING...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "imaging/png_file.h"
#include "redact/box_merge.h"
#include "redact/finder_settings.h"
#include "redact/ocr_engine.h"

namespace fs = std::filesystem;
using namespace clickory;
using namespace clickory::redact;

namespace {

struct Item {
  std::string kind, text;
  Box box;
};

struct Shot {
  std::string name;
  RgbImage picture;
  std::vector<Item> items;
};

std::vector<Shot> load_shots(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Shot> shots;
  for (const fs::path& png : files) {
    Shot shot{png.stem().string(), imaging::read_rgb(png), {}};
    std::ifstream in(fs::path(png).replace_extension(".json"));
    const nlohmann::json truth = nlohmann::json::parse(in);
    for (const auto& i : truth["items"]) {
      const auto& b = i["box"];
      shot.items.push_back({i["kind"], i["text"], {b[0], b[1], b[2], b[3]}});
    }
    shots.push_back(std::move(shot));
  }
  return shots;
}

long long overlap_area(const Box& a, const Box& b) {
  const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

// An item counts as covered when the hits cover 90 % of the middle of its line box (the
// page's box holds the line's leading above and below the letters).
bool covered(const Item& item, const std::vector<Hit>& hits) {
  const Box band{item.box.x, item.box.y + item.box.height * 3 / 10, item.box.width,
                 std::max(1, item.box.height * 4 / 10)};
  long long area = 0;
  for (int y = band.y; y < band.y + band.height; ++y)
    for (int x = band.x; x < band.x + band.width; ++x)
      if (std::any_of(hits.begin(), hits.end(), [x, y](const Hit& h) {
            return x >= h.box.x && x < h.box.x + h.box.width && y >= h.box.y &&
                   y < h.box.y + h.box.height;
          }))
        ++area;
  return area * 10 >= static_cast<long long>(band.width) * band.height * 9;
}

// A hit is false when less than a third of it lies on marked items.
bool false_hit(const Hit& hit, const std::vector<Item>& items) {
  long long on_items = 0;
  for (const Item& i : items) on_items += overlap_area(hit.box, i.box);
  return on_items * 3 < static_cast<long long>(hit.box.width) * hit.box.height;
}

struct Figures {
  int items = 0, found = 0, false_boxes = 0;
  double seconds = 0;
  std::map<std::string, std::pair<int, int>> by_kind;  // found, items
};

Figures run_finder(OcrEngine& engine, const std::vector<Shot>& shots,
                   const FinderSettings& settings, bool misses) {
  Figures f;
  for (const Shot& shot : shots) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Hit> hits = find_with(engine, shot.picture, settings);
    f.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const Item& item : shot.items) {
      const bool ok = covered(item, hits);
      ++f.items;
      f.found += ok;
      auto& kind = f.by_kind[item.kind];
      kind.first += ok;
      ++kind.second;
      if (!ok && misses)
        std::printf("  missed %s %s: %s\n", shot.name.c_str(), item.kind.c_str(),
                    item.text.c_str());
    }
    for (const Hit& h : hits) {
      const bool wrong = false_hit(h, shot.items);
      f.false_boxes += wrong;
      if (wrong && misses)
        std::printf("  false %s %s at %d,%d %dx%d\n", shot.name.c_str(),
                    std::string(kind_name(h.kind)).c_str(), h.box.x, h.box.y, h.box.width,
                    h.box.height);
    }
  }
  return f;
}

RgbImage rgb_of(const GrayImage& gray) {
  RgbImage out(gray.width, gray.height);
  for (std::size_t i = 0; i < gray.pixels.size(); ++i)
    std::fill_n(out.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, gray.pixels[i]);
  return out;
}

// Seconds a shot of the tesseract command for one pass: the shots enlarged as the pass
// enlarges them (grey, nothing else done to them), read in one run.
double floor_seconds(const std::vector<Shot>& shots, const OcrPass& pass, const fs::path& work,
                     const fs::path& model_dir) {
  const fs::path dir = work / ("floor-x" + std::to_string(pass.scale));
  fs::create_directories(dir);
  std::ofstream list(dir / "list.txt");
  for (const Shot& shot : shots) {
    const fs::path png = dir / (shot.name + ".png");
    if (!fs::exists(png))
      imaging::write_png(rgb_of(prepared_for(shot.picture, {pass.scale, pass.page_segmentation,
                                                            Preparation::none})),
                         png);
    list << png.string() << "\n";
  }
  list.close();
  const std::string command = "tesseract '" + (dir / "list.txt").string() +
                              "' stdout --tessdata-dir '" + model_dir.string() +
                              "' -l eng --oem 1 --psm " + std::to_string(pass.page_segmentation) +
                              " --dpi " + std::to_string(96 * pass.scale) + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::printf("  (the tesseract command failed)\n");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(shots.size());
}

struct Setting {
  std::string name;
  FinderSettings settings;
};

std::vector<Setting> all_settings() {
  return {
      {"x1-psm3-plain", {{{1, 3, Preparation::none}}}},
      {"x1-psm11", {{{1, 11, Preparation::dark_on_light}}}},
      {"x2-psm11-plain", {{{2, 11, Preparation::none}}}},
      {"x2-psm11", {{{2, 11, Preparation::dark_on_light}}}},
      {"x2-psm11-level", {{{2, 11, Preparation::dark_on_light_by_level}}}},
      {"x2-psm12", {{{2, 12, Preparation::dark_on_light}}}},
      {"x2-psm11-nopanels", {{{2, 11, Preparation::dark_on_light}}, false}},
      {"x2-psm11-text", {{{2, 11, Preparation::text_on_white}}}},
      {"x2-psm11-text-noinv", {{{2, 11, Preparation::text_on_white, false}}}},
      {"x2-psm11-inv", {{{2, 11, Preparation::inverted}}}},
      {"x2-psm11-two", {{{2, 11, Preparation::none}, {2, 11, Preparation::inverted}}}},
      {"x2-psm11-two-noinv",
       {{{2, 11, Preparation::none, false}, {2, 11, Preparation::inverted, false}}}},
      {"x2-psm11-level+inv",
       {{{2, 11, Preparation::dark_on_light_by_level, false},
         {2, 11, Preparation::inverted, false}}}},
      {"x3-psm11", {{{3, 11, Preparation::dark_on_light}}}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SHOTS_DIR [--misses] [SETTING...]\n", argv[0]);
    return 2;
  }
  const fs::path shots_dir = argv[1];
  bool misses = false;
  std::string text_of;  // --text NAME: print what OCR read in that shot with the first setting
  std::vector<std::string> chosen;
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--misses")
      misses = true;
    else if (std::string(argv[i]) == "--text" && i + 1 < argc)
      text_of = argv[++i];
    else
      chosen.push_back(argv[i]);
  const std::vector<Shot> shots = load_shots(shots_dir);
  const fs::path model_dir = default_model_dir();
  OcrEngine engine(model_dir);
  const fs::path work = fs::temp_directory_path() / "clickory-redact-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  if (!text_of.empty()) {
    for (const Setting& s : all_settings()) {
      if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), s.name) == chosen.end())
        continue;
      for (const Shot& shot : shots) {
        if (shot.name.find(text_of) == std::string::npos) continue;
        const OcrPass& pass = s.settings.passes.front();
        imaging::write_png(rgb_of(prepared_for(shot.picture, pass)),
                           work / (shot.name + "-prepared.png"));
        std::printf("prepared picture: %s\n",
                    (work / (shot.name + "-prepared.png")).string().c_str());
        for (const OcrLine& line : engine.read_lines(
                 prepared_for(shot.picture, pass),
                 {pass.page_segmentation, 96 * pass.scale, pass.invert_doubtful_lines})) {
          std::string text;
          int right = -1;
          for (const OcrWord& w : line) {
            if (right >= 0)
              text +=
                  "<" + std::to_string(w.box.x - right) + "/" + std::to_string(w.box.height) + "> ";
            text += w.text + " ";
            right = w.box.x + w.box.width;
          }
          std::printf("%4d | %s\n", line.front().box.y / pass.scale, text.c_str());
        }
      }
      return 0;
    }
  }
  int total_items = 0;
  for (const Shot& s : shots) total_items += static_cast<int>(s.items.size());
  std::printf("%zu shots of %dx%d, %d marked items; OMP_THREAD_LIMIT=%s\n", shots.size(),
              shots.front().picture.width, shots.front().picture.height, total_items,
              std::getenv("OMP_THREAD_LIMIT") ? std::getenv("OMP_THREAD_LIMIT") : "(unset)");
  std::printf("%-16s %7s %12s %10s %14s %7s\n", "setting", "recall", "false/shot", "s/shot",
              "floor s/shot", "ratio");
  for (const Setting& s : all_settings()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), s.name) == chosen.end())
      continue;
    const Figures f = run_finder(engine, shots, s.settings, misses);
    double floor = 0;
    for (const OcrPass& pass : s.settings.passes)
      floor += floor_seconds(shots, pass, work, model_dir);
    const double per_shot = f.seconds / static_cast<double>(shots.size());
    std::printf("%-16s %7.3f %12.2f %10.2f %14.2f %7.2f\n", s.name.c_str(),
                static_cast<double>(f.found) / f.items,
                static_cast<double>(f.false_boxes) / static_cast<double>(shots.size()), per_shot,
                floor, per_shot / floor);
    std::string kinds = "  by kind:";
    for (const auto& [kind, counts] : f.by_kind)
      kinds +=
          " " + kind + " " + std::to_string(counts.first) + "/" + std::to_string(counts.second);
    std::printf("%s\n", kinds.c_str());
    std::fflush(stdout);
  }
  // The batch as the exports run it: find_in_pictures on the shot files, one finder a
  // thread, beside the floor of the default setting divided by the threads.
  const unsigned threads =
      std::getenv("CLICKORY_BENCH_THREADS")
          ? static_cast<unsigned>(std::atoi(std::getenv("CLICKORY_BENCH_THREADS")))
          : std::max(1u, std::thread::hardware_concurrency());
  std::vector<fs::path> files;
  for (const Shot& shot : shots) files.push_back(shots_dir / (shot.name + ".png"));
  const auto start = std::chrono::steady_clock::now();
  find_in_pictures(files, {}, threads, model_dir);
  const double batch =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(files.size());
  const double floor =
      floor_seconds(shots, FinderSettings{}.passes.front(), work, model_dir) / threads;
  std::printf("batch on %u threads: %.3f s a shot, floor / %u: %.3f s, ratio %.2f\n", threads,
              batch, threads, floor, batch / floor);
  fs::remove_all(work);
  return 0;
}
