#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/cli_process.h"
#include "imaging/png_file.h"
#include "redact_fixture.h"
#include "support/host_program.h"
#include "support/temp_dir.h"

namespace clickory::redact {
namespace {

namespace fs = std::filesystem;
using clickory::testing::run_clickory;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every file of a folder with its content.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = bytes_of(entry.path());
  return files;
}

class RedactCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    shots_ = dir_ / "shots";
    fs::create_directories(shots_);
    fs::copy_file(fixture_picture(), shots_ / "screenshot_1.png");
    std::ofstream(shots_ / "screenshot_1.json") << R"({"extracted_text": "Sign in"})";
    std::ofstream(shots_ / "screenshot_2.png", std::ios::binary) << "\x89PNG\r\n\x1a\nbroken";
  }

  clickory::testing::CliResult redact(std::vector<std::string> args,
                                      std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), {"redact", shots_.string()});
    return run_clickory(args, dir_.path(), env);
  }

  clickory::testing::TempDir dir_;
  fs::path shots_;
};

TEST_F(RedactCommand, ListPrintsAJsonLineForEachFindAndWritesNothing) {
  const auto before = contents(shots_);
  const auto result = redact({"--list"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<nlohmann::json> finds;
  for (std::string line; std::getline(lines, line);) finds.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(finds.size(), 2u) << result.out;
  std::set<std::string> kinds;
  for (const auto& find : finds) {
    EXPECT_EQ(find["file"], "screenshot_1.png");
    kinds.insert(find["kind"].get<std::string>());
    const auto& b = find["box"];
    const Box box{b[0].get<int>(), b[1].get<int>(), b[2].get<int>(), b[3].get<int>()};
    EXPECT_TRUE(covers_snugly(box, find["kind"] == "email" ? FIXTURE_EMAIL : FIXTURE_KEY));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"email", "key"}));
  EXPECT_EQ(result.out.substr(0, 29), R"({"file": "screenshot_1.png", )");
  // Standard error holds our tagged lines, one for the broken shot, and nothing of the OCR
  // library's own.
  EXPECT_NE(result.err.find("[REDACT] Skipped screenshot_2.png: cannot identify image file"),
            std::string::npos)
      << result.err;
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) EXPECT_EQ(line.front(), '[') << line;
  EXPECT_EQ(contents(shots_), before);
  EXPECT_EQ(fs::directory_iterator(dir_.path())->path(), shots_);  // nothing beside either
}

TEST_F(RedactCommand, OutputHoldsCoveredCopiesWithTheirSidecarsAndTheShotsStayAsTheyWere) {
  const auto before = contents(shots_);
  const auto listed = redact({"--list"});
  const fs::path out = dir_ / "out" / "covered";
  const auto result = redact({"-o", out.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("[REDACT] Covered 2 finds in 1 copy"), std::string::npos)
      << result.out;
  EXPECT_EQ(contents(shots_), before);
  const auto written = contents(out);
  ASSERT_EQ(written.size(), 2u);  // the broken shot gets no copy, and no temporary is left
  EXPECT_EQ(written.at("screenshot_1.json"), before.at("screenshot_1.json"));

  std::vector<std::string> check = {
      "/usr/bin/python3", (fs::path(CLICKORY_TEST_SOURCE_DIR) / "check_covered.py").string(),
      (shots_ / "screenshot_1.png").string(), (out / "screenshot_1.png").string()};
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    const auto b = nlohmann::json::parse(line)["box"];
    check.push_back(std::to_string(b[0].get<int>()) + "," + std::to_string(b[1].get<int>()) + "," +
                    std::to_string(b[2].get<int>()) + "," + std::to_string(b[3].get<int>()));
  }
  ASSERT_EQ(check.size(), 6u);
  int status = -1;
  EXPECT_EQ(clickory::testing::run_host_program(check, &status), "ok\n");
  EXPECT_EQ(status, 0);
}

TEST_F(RedactCommand, AStopLeavesNoOutputFolder) {
  // Enough full-screen pictures (the fixture tiled) that the search is still on when the
  // first of them is done.
  const RgbImage tile = imaging::read_rgb(fixture_picture());
  RgbImage screen(1920, 1080);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      std::copy_n(tile.at(x % tile.width, y % tile.height), 3, screen.at(x, y));
  const fs::path many = dir_ / "many";
  fs::create_directories(many);
  for (int i = 0; i < 48; ++i)
    imaging::write_png(screen, many / ("shot_" + std::to_string(i) + ".png"));
  const fs::path out = dir_ / "covered";
  clickory::testing::CliProcess run({"redact", many.string(), "-o", out.string()}, dir_.path(), {});
  ASSERT_TRUE(run.wait_for_line("[PROGRESS] 1/48", std::chrono::seconds(120))) << run.out();
  run.send_signal(SIGINT);
  EXPECT_EQ(run.wait_exit(std::chrono::seconds(120)), 130) << run.err();
  EXPECT_NE(run.err().find("stopped; nothing was saved"), std::string::npos) << run.err();
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(RedactCommand, RefusesWhatItCannotDoWithAClearLine) {
  struct Refusal {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string says;
  };
  const std::string model = (dir_ / "no-model" / "eng.traineddata").string();
  const Refusal refusals[] = {
      {{}, {}, 2, "--list or --output is required"},
      {{"--list", "-o", "x"}, {}, 2, "--list excludes --output"},
      {{"-o", shots_.string()}, {}, 1, "the output folder is the folder of the shots"},
      {{"-o", (shots_ / "screenshot_1.json").string()}, {}, 1, "output is a file"},
      {{"-o", (dir_ / "new").string()},
       {{"CLICKORY_TESSDATA", (dir_ / "no-model").string()}},
       1,
       "Cannot load the OCR model " + model},
  };
  const auto before = contents(shots_);
  for (const Refusal& r : refusals) {
    const auto result = redact(r.args, r.env);
    EXPECT_EQ(result.status, r.status) << r.says;
    EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty() || result.out.find('{') == std::string::npos) << result.out;
  }
  EXPECT_EQ(contents(shots_), before);
  EXPECT_FALSE(fs::exists(dir_ / "new"));
}

}  // namespace
}  // namespace clickory::redact
