// A process writing shots, Word reports, session summaries, GIFs and MP4s is killed with
// SIGKILL at random moments: every file under a final name reads completely with an
// independent reader, the earlier file survives each interrupted overwrite, and no leftover
// shows in a listing of shots or outlives the next write into the folder.
// CLICKORY_KILLS_PER_KIND sets the kills per kind (scripts/kill-soak.sh runs 200) and
// CLICKORY_KILL_WRITER another copy of the writer.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "imaging/png_file.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/image_list.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;

int kills_per_kind() {
  const char* text = std::getenv("CLICKORY_KILLS_PER_KIND");
  return text ? std::max(1, std::atoi(text)) : 3;
}

// Starts the writer and returns once its first round is complete.
pid_t start_writer(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char ready[6] = {};
  ssize_t got = read(out[0], ready, 6);
  close(out[0]);
  if (got != 6) throw std::runtime_error("the writer did not start");
  return child;
}

std::vector<std::string> hidden_entries(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().filename().string());
  return hidden;
}

// The lines of the checker that name an incomplete file, and the number it checked.
std::vector<std::string> incomplete_files(const fs::path& folder, int& checked) {
  const char* source = std::getenv("CLICKORY_SOURCE_DIR");
  std::string out = run_program({std::string(source ? source : ".") + "/tests/tools/check_complete.py", folder.string()});
  std::vector<std::string> bad;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = out.substr(at, end - at);
    if (line.starts_with("checked ")) checked = std::stoi(line.substr(8));
    else if (!line.empty()) bad.push_back(line);
  }
  return bad;
}

struct Kind {
  const char* name;
  const char* earlier;  // the final name every round overwrites
};

class KilledWrites : public ::testing::TestWithParam<Kind> {};

TEST_P(KilledWrites, FinalFilesCompleteEarlierFileKeptNoLeftoversShown) {
  const Kind& kind = GetParam();
  TempDir dir;
  fs::create_directories(dir / "pictures");
  fs::create_directories(dir / "out");
  const char* writer_program = std::getenv("CLICKORY_KILL_WRITER");
  std::vector<std::string> args = {writer_program ? writer_program : KILL_WRITER, kind.name, (dir / "out").string()};
  for (int i = 0; i < 4; ++i) {
    fs::path picture = dir / "pictures" / ("p" + std::to_string(i) + ".png");
    write_solid_png(picture, 960, 600, static_cast<std::uint8_t>(40 * i), 90, 200);
    args.push_back(picture.string());
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(0, 400);
  int kills = kills_per_kind(), checked_total = 0, incomplete_total = 0, rounds_with_leftover = 0;
  for (int k = 0; k < kills; ++k) {
    pid_t writer = start_writer(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);

    int checked = 0;
    auto bad = incomplete_files(dir / "out", checked);
    EXPECT_TRUE(bad.empty()) << kind.name << " kill " << k << ": " << bad.front();
    checked_total += checked;
    incomplete_total += static_cast<int>(bad.size());
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / kind.earlier)) << kind.name << ": the earlier file is gone";
    for (const auto& listed : util::list_images_sorted(dir / "out"))
      EXPECT_FALSE(listed.filename().string().starts_with(".")) << "listed: " << listed;
    if (!hidden_entries(dir / "out").empty()) ++rounds_with_leftover;
  }
  // The next write into the folder removes what a killed writer left.
  imaging::write_png(RgbImage(2, 2), dir / "out" / "after.png");
  EXPECT_EQ(hidden_entries(dir / "out"), std::vector<std::string>{});
  std::printf("[kill -9] %s: %d kills, %d final files read completely, %d incomplete, "
              "%d kills left a hidden temporary, all removed by the next write\n",
              kind.name, kills, checked_total, incomplete_total, rounds_with_leftover);
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledWrites,
                         ::testing::Values(Kind{"shot", "same.png"}, Kind{"report", "same.docx"},
                                           Kind{"summary", "same.docx"}, Kind{"gif", "same.gif"},
                                           Kind{"mp4", "same.mp4"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clickory::testing
