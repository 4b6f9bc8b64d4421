// Writes one kind of file into a folder over and over until it is killed: the child of the
// kill tests. Usage: kill_writer KIND FOLDER PICTURES... with KIND one of shot, report,
// summary, gif, mp4. Each round overwrites the same final name (shots also add a new one);
// "ready" goes to standard output after the first complete round.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/console.h"
#include "imaging/png_file.h"
#include "util/custom_exporter.h"
#include "util/message_boxes.h"
#include "util/session_exporter.h"
#include "util/video_exporter.h"

namespace {

namespace fs = std::filesystem;
using namespace clickory;

RgbImage noisy_picture(unsigned seed) {
  RgbImage picture(1280, 800);
  for (auto& byte : picture.pixels) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  return picture;
}

void write_round(const std::string& kind, const fs::path& folder, const std::vector<ScreenshotRecord>& records,
                 unsigned round) {
  if (kind == "shot") {
    RgbImage picture = noisy_picture(round);
    imaging::write_png(picture, folder / ("screenshot_" + std::to_string(round) + ".png"));
    imaging::write_png(picture, folder / "same.png");
  } else if (kind == "report") {
    util::export_with_descriptions(records, folder.string(), "same");
  } else if (kind == "summary") {
    util::export_session_summary(fs::path(records.front().path).parent_path().string(),
                                 (folder / "same.docx").string());
  } else {
    util::export_screenshots_as_video(records, folder.string(), "same", 0.5, kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string kind = argv[1];
  fs::path folder = argv[2];
  std::vector<ScreenshotRecord> records;
  for (int i = 3; i < argc; ++i) records.push_back({argv[i], "A step", true, false});
  console::set_sink([](const std::string&) {});
  console::set_echo(false);
  util::set_message_box_handler([](util::BoxKind, const std::string&, const std::string&) {});
  for (unsigned round = 0;; ++round) {
    write_round(kind, folder, records, round);
    if (round == 0) {
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
    }
  }
}
