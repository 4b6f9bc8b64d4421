// Every export that writes pictures, asked to cover sensitive text: the pictures read back
// with python-docx and Pillow are covered exactly where the search found something, the
// shots and their sidecars stay byte for byte, and a search that cannot run writes nothing.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>

#include "common/cancellation.h"
#include "common/clock.h"
#include "common/utf8_path.h"
#include "modes/export_ai.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/export_pictures.h"
#include "util/export_test_support.h"
#include "util/fake_model_server.h"
#include "util/message_boxes.h"
#include "util/ollama_client.h"
#include "util/progress.h"
#include "util/session_exporter.h"
#include "util/video_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;
using Pictures = std::vector<std::vector<Rgb>>;  // each written picture's pixels at kPoints

// Each picture's pixels at the given points, in the order the reader finds the pictures.
constexpr const char* kDocxPictures = R"(
import io, json, sys, docx
from PIL import Image
document = docx.Document(sys.argv[1])
points = json.loads(sys.argv[2])
for shape in document.inline_shapes:
    blob = document.part.related_parts[shape._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
    picture = Image.open(io.BytesIO(blob)).convert("RGB")
    print(json.dumps([list(picture.getpixel(tuple(p))) for p in points]))
)";
constexpr const char* kFilePictures = R"(
import json, sys
from PIL import Image, ImageSequence
points = json.loads(sys.argv[1])
for path in sys.argv[2:]:
    for frame in ImageSequence.Iterator(Image.open(path)):
        picture = frame.convert("RGB")
        print(json.dumps([list(picture.getpixel(tuple(p))) for p in points]))
)";

// Inside a.png's hit, at its far corner, just outside it; inside b.png's hit, which runs over
// the picture's right and bottom edges, at the picture's last pixel, just outside it.
const std::vector<std::array<int, 2>> kPoints = {{30, 35},  {79, 49},  {19, 29},
                                                 {150, 70}, {199, 99}, {149, 69}};
const Rgb BLACK{0, 0, 0}, A_COLOUR{10, 200, 30}, B_COLOUR{200, 40, 40};
const std::vector<Rgb> A_COVERED{BLACK, BLACK, A_COLOUR, A_COLOUR, A_COLOUR, A_COLOUR};
const std::vector<Rgb> B_COVERED{B_COLOUR, B_COLOUR, B_COLOUR, BLACK, BLACK, B_COLOUR};
const std::vector<Rgb> A_AS_IT_IS(6, A_COLOUR), B_AS_IT_IS(6, B_COLOUR);

std::string points_json() {
  nlohmann::json points = nlohmann::json::array();
  for (auto [x, y] : kPoints) points.push_back({x, y});
  return points.dump();
}

Pictures parse_pictures(const std::string& out) {
  Pictures pictures;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) pictures.push_back(nlohmann::json::parse(line).get<std::vector<Rgb>>());
  return pictures;
}

Pictures docx_pictures(const fs::path& docx) {
  int status = -1;
  std::string out = testing::run_program(
      {"/usr/bin/python3", "-c", kDocxPictures, docx.string(), points_json()}, &status);
  EXPECT_EQ(status, 0);
  return parse_pictures(out);
}

Pictures file_pictures(const std::vector<fs::path>& files) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kFilePictures, points_json()};
  for (const fs::path& f : files) argv.push_back(f.string());
  int status = -1;
  std::string out = testing::run_program(argv, &status);
  EXPECT_EQ(status, 0);
  return parse_pictures(out);
}

std::set<std::string> covered_copy_folders() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().starts_with("clickory-covered-"))
      names.insert(e.path().string());
  return names;
}

class CoveredExports : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock(clock_);
    set_message_box_handler([this](BoxKind, const std::string& title, const std::string& text) {
      boxes.push_back(title + ": " + text);
    });
    fs::create_directories(shots);
    testing::write_solid_png(a, 200, 100, A_COLOUR[0], A_COLOUR[1], A_COLOUR[2]);
    testing::wait_for_later_creation_time(shots, a);
    testing::write_solid_png(b, 200, 100, B_COLOUR[0], B_COLOUR[1], B_COLOUR[2]);
    testing::write_bytes(shots / "a.json", R"({"extracted_text": "Write to ann@example.com"})");
    originals = {testing::read_bytes(a), testing::read_bytes(b),
                 testing::read_bytes(shots / "a.json")};
    folders_before = covered_copy_folders();
    set_sensitive_text_search([this](const std::vector<fs::path>& files, const auto& on_progress) {
      searched.push_back(files);
      if (failure) throw redact::FinderError(*failure);
      std::vector<redact::PictureHits> found;
      for (const fs::path& f : files) {
        redact::PictureHits hits{f, {}, std::nullopt};
        if (f.filename() == "a.png") hits.hits = {{redact::HitKind::email, {20, 30, 60, 20}}};
        if (f.filename() == "b.png") hits.hits = {{redact::HitKind::card, {150, 70, 80, 50}}};
        if (f.filename() == skipped)
          hits = {f, {}, "16000 x 16000 pixels, too large to read for text"};
        found.push_back(hits);
        on_progress(found.size(), files.size());
      }
      return found;
    });
  }
  void TearDown() override {
    set_sensitive_text_search(nullptr);
    set_message_box_handler(nullptr);
    set_progress_handler(nullptr);
    set_clock(nullptr);
    // The shots and the sidecar are as they were, and no covered copy is left behind.
    EXPECT_EQ(testing::read_bytes(a), originals[0]);
    EXPECT_EQ(testing::read_bytes(b), originals[1]);
    EXPECT_EQ(testing::read_bytes(shots / "a.json"), originals[2]);
    EXPECT_EQ(covered_copy_folders(), folders_before);
  }

 public:  // for the table of exports below
  std::vector<ScreenshotRecord> records() const {
    return {{utf8_of(a), "Write to ann@example.com"}, {utf8_of(b), ""}};
  }

  testing::TempDir dir;
  fs::path shots = dir / "shots", out = dir / "out";
  fs::path a = shots / "a.png", b = shots / "b.png";
  std::vector<std::string> originals;
  std::set<std::string> folders_before;
  std::vector<std::vector<fs::path>> searched;
  std::optional<std::string> failure;
  std::string skipped;
  std::vector<std::string> boxes;
  std::shared_ptr<ManualClock> clock_ =
      std::make_shared<ManualClock>(WallTime(std::chrono::seconds(1718000000)));
};

// One export run, with or without covering, and the pictures it wrote as read back.
struct ExportKind {
  const char* name;
  std::function<void(CoveredExports&, bool cover)> run;
  std::function<Pictures(CoveredExports&)> written;
  std::function<fs::path(CoveredExports&)> output;  // what must not exist after a failure
};

const std::vector<ExportKind> kExports = {
    {"word_report",
     [](CoveredExports& t, bool cover) {
       export_with_descriptions(t.records(), utf8_of(t.out), std::string("report"), cover);
     },
     [](CoveredExports& t) { return docx_pictures(t.out / "report.docx"); },
     [](CoveredExports& t) { return t.out / "report.docx"; }},
    {"session_summary",
     [](CoveredExports& t, bool cover) {
       export_session_summary(utf8_of(t.shots), utf8_of(t.out / "summary.docx"), false, "m",
                              std::nullopt, "", cover);
     },
     [](CoveredExports& t) { return docx_pictures(t.out / "summary.docx"); },
     [](CoveredExports& t) { return t.out / "summary.docx"; }},
    {"gif",
     [](CoveredExports& t, bool cover) {
       export_screenshots_as_video(t.records(), utf8_of(t.out), std::string("steps"), 1.0, "gif",
                                   cover);
     },
     [](CoveredExports& t) { return file_pictures({t.out / "steps.gif"}); },
     [](CoveredExports& t) { return t.out / "steps.gif"; }},
    {"analysis_copies",
     [](CoveredExports& t, bool cover) {
       modes::export_with_optional_analysis(t.shots, t.out / "analysis", false, "m", std::nullopt,
                                            nullptr, cover);
     },
     [](CoveredExports& t) {
       std::vector<fs::path> copies;
       for (const char* name : {"a.png", "b.png"})
         if (fs::exists(t.out / "analysis" / "screenshots" / name))
           copies.push_back(t.out / "analysis" / "screenshots" / name);
       return file_pictures(copies);
     },
     [](CoveredExports& t) { return t.out / "analysis" / "screenshots"; }},
};

void PrintTo(const ExportKind& kind, std::ostream* os) { *os << kind.name; }

class EachExport : public CoveredExports, public ::testing::WithParamInterface<ExportKind> {};

TEST_P(EachExport, CoversEveryHitInsideThePictureAndNothingElse) {
  fs::create_directories(out);
  GetParam().run(*this, true);
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0], (std::vector<fs::path>{a, b}));
  EXPECT_EQ(GetParam().written(*this), (Pictures{A_COVERED, B_COVERED}));
}

TEST_P(EachExport, WithoutCoveringSearchesNothingAndWritesThePicturesAsTheyAre) {
  fs::create_directories(out);
  failure = "not to be asked";
  GetParam().run(*this, false);
  EXPECT_TRUE(searched.empty());
  EXPECT_EQ(GetParam().written(*this), (Pictures{A_AS_IT_IS, B_AS_IT_IS}));
}

// A model that does not load is said once and nothing is written under the final name.
TEST_P(EachExport, AMissingModelFailsBeforeAnythingIsWritten) {
  fs::create_directories(out);
  failure = "The text model /nowhere/eng.traineddata is missing.";
  try {
    GetParam().run(*this, true);
    ADD_FAILURE() << "no failure raised";
  } catch (const CoveringUnavailable& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Sensitive text cannot be covered: The text model /nowhere/eng.traineddata is missing. "
        "Nothing was written.");
  }
  EXPECT_FALSE(fs::exists(GetParam().output(*this)));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A picture the search cannot read is not written unsearched: one line, and the export goes
// on with the others.
TEST_P(EachExport, APictureTooLargeToSearchIsLeftOutWithALine) {
  fs::create_directories(out);
  skipped = "b.png";
  testing::ConsoleCapture console;
  GetParam().run(*this, true);
  EXPECT_EQ(
      console
          .lines_starting("[WARN] Not searched for sensitive text, so left out of the export: " +
                          b.string() + " (16000 x 16000 pixels, too large to read for text)")
          .size(),
      1u);
  EXPECT_EQ(GetParam().written(*this), (Pictures{A_COVERED}));
}

// Stopped while the search runs (Ctrl+C): nothing under the final name, no copy left over.
TEST_P(EachExport, AStopDuringTheSearchLeavesNothing) {
  fs::create_directories(out);
  set_progress_handler([](const ProgressStep& step) {
    if (step.phase == SENSITIVE_TEXT_PHASE && step.done == 1) request_cancellation();
  });
  EXPECT_THROW(GetParam().run(*this, true), WorkCancelled);
  clear_cancellation();
  EXPECT_FALSE(fs::exists(GetParam().output(*this)));
}

INSTANTIATE_TEST_SUITE_P(Exports, EachExport, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

// The pictures each model request carried, decoded by Pillow: its pixels at kPoints.
constexpr const char* kRequestPictures = R"(
import base64, io, json, sys
from PIL import Image
points = json.loads(sys.argv[1])
for body in json.load(open(sys.argv[2])):
    for encoded in json.loads(body)["messages"][0]["images"]:
        picture = Image.open(io.BytesIO(base64.b64decode(encoded))).convert("RGB")
        print(json.dumps([list(picture.getpixel(tuple(p))) for p in points]))
)";

Pictures request_pictures(const testing::FakeModelServer& server, const fs::path& scratch) {
  nlohmann::json bodies = nlohmann::json::array();
  for (const auto& request : server.requests()) bodies.push_back(request.body);
  testing::write_bytes(scratch, bodies.dump());
  int status = -1;
  std::string out = testing::run_program(
      {"/usr/bin/python3", "-c", kRequestPictures, points_json(), scratch.string()}, &status);
  EXPECT_EQ(status, 0);
  return parse_pictures(out);
}

// The model writes its test cases from the covered pictures, so they cannot quote what was
// covered; a picture left out is not sent at all, and its place says so.
TEST_F(CoveredExports, TheModelSeesOnlyCoveredPictures) {
  fs::create_directories(out);
  skipped = "b.png";
  testing::FakeModelServer server({testing::model_answer("Step 1. Open the profile")});
  set_model_server_settings({server.port(), 10});
  export_session_summary(utf8_of(shots), utf8_of(out / "summary.docx"), true, "m", std::nullopt, "",
                         true);
  modes::export_with_optional_analysis(shots, out / "analysis", true, "m", std::nullopt, nullptr,
                                       true);
  set_model_server_settings({});
  // warm-up and a.png for each export; b.png never
  EXPECT_EQ(request_pictures(server, dir / "bodies.json"),
            (Pictures{A_COVERED, A_COVERED, A_COVERED, A_COVERED}));
  const std::string left_out =
      "[AI ERROR] The picture was left out, so it was not sent to the model.";
  nlohmann::json d = testing::read_docx(out / "summary.docx");
  EXPECT_EQ(d["paragraphs"].back()["text"], left_out);
  EXPECT_NE(testing::read_text_file(out / "analysis" / "report.md")
                .find("### b.png\n\n![b.png](./screenshots/b.png)\n\n" + left_out),
            std::string::npos);
}

// The video's frames, as ffmpeg decodes them, are covered too (within the coding's error).
TEST_F(CoveredExports, TheVideoShowsTheCoveredFrames) {
  if (!mp4_export_available()) GTEST_SKIP() << "this build writes no MP4";
  fs::create_directories(out);
  export_screenshots_as_video(records(), utf8_of(out), std::string("steps"), 1.0, "mp4", true);
  int status = -1;
  testing::run_program(
      {"ffmpeg", "-v", "error", "-i", (out / "steps.mp4").string(), (dir / "frame%d.png").string()},
      &status);
  ASSERT_EQ(status, 0);
  const Pictures frames = file_pictures({dir / "frame1.png", dir / "frame2.png"});
  const Pictures expected{A_COVERED, B_COVERED};
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t f = 0; f < 2; ++f)
    for (std::size_t p = 0; p < kPoints.size(); ++p)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(frames[f][p][c], expected[f][p][c], 48) << "frame " << f << " point " << p;
}

// The search is a pass of its own on the progress display, before the export's items.
TEST_F(CoveredExports, TheSearchReportsProgressAsAPassOfItsOwn) {
  std::vector<ProgressStep> steps;
  set_progress_handler([&](const ProgressStep& s) { steps.push_back(s); });
  export_with_descriptions(records(), utf8_of(out), std::string("report"), true);
  ASSERT_EQ(steps.size(), 5u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[i].phase, SENSITIVE_TEXT_PHASE);
    EXPECT_EQ(steps[i].done, i);
    EXPECT_EQ(steps[i].total, 2u);
  }
  EXPECT_EQ(steps[3].phase, "");
  EXPECT_EQ(steps[3].item, "a.png");
}

// The left-out picture's place in the Word report says why it is missing.
TEST_F(CoveredExports, TheWordReportSaysWhyAPictureIsLeftOut) {
  skipped = "b.png";
  export_with_descriptions(records(), utf8_of(out), std::string("report"), true);
  nlohmann::json d = testing::read_docx(out / "report.docx");
  std::vector<std::string> texts;
  for (const auto& p : d["paragraphs"]) texts.push_back(p["text"]);
  EXPECT_NE(
      std::find(
          texts.begin(), texts.end(),
          "[Error loading image: left out: it could not be searched for sensitive text (16000 x "
          "16000 pixels, too large to read for text)]"),
      texts.end());
}

}  // namespace
}  // namespace clickory::util
