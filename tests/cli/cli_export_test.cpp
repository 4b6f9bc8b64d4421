// The export subcommands end to end: the real program, run without any display, its files
// read back with python-docx and ffprobe, the model step against the scripted fake server.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli_process.h"
#include "common/base64.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/fake_model_server.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::vector<std::string> texts(const json& docx) {
  std::vector<std::string> out;
  for (const json& p : docx["paragraphs"]) out.push_back(p["text"]);
  return out;
}

bool contains(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

int pictures(const json& docx) {
  int n = 0;
  for (const json& p : docx["paragraphs"])
    for (const json& r : p["runs"]) n += static_cast<int>(r["pictures"].size());
  return n;
}

// Names in the folder, hidden ones included: what a run left behind.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class CliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(shots);
    fs::create_directories(out);
    for (int i = 0; i < 3; ++i) {
      write_solid_png(shots / ("shot_" + std::to_string(i) + ".png"), 320 + 16 * i, 200, 40 * i, 90,
                      160);
      wait_for_later_creation_time(shots, shots / ("shot_" + std::to_string(i) + ".png"));
    }
  }

  // Every export runs with no display at all.
  CliResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    env.emplace("DISPLAY", "");
    env.emplace("WAYLAND_DISPLAY", "");
    env.emplace("HOME", (tmp / "home").string());
    return run_clickory(args, tmp.path(), env);
  }

  std::map<std::string, std::string> server_env(const FakeModelServer& server,
                                                const std::string& timeout = "20") {
    return {{"CLICKORY_MODEL_PORT", std::to_string(server.port())},
            {"CLICKORY_MODEL_TIMEOUT", timeout}};
  }

  TempDir tmp;
  fs::path shots = tmp / "shots";
  fs::path out = tmp / "out";
};

TEST_F(CliExportTest, SummaryWithoutModelListsEveryImageInCreationOrder) {
  CliResult r = run({"export", "summary", shots.string(), "-o", (out / "summary").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  json d = read_docx(out / "summary.docx");
  auto t = texts(d);
  EXPECT_EQ(t[0], "Session Summary");
  EXPECT_TRUE(contains(t, "1. shot_0.png") && contains(t, "2. shot_1.png") &&
              contains(t, "3. shot_2.png"));
  EXPECT_EQ(pictures(d), 3);
  EXPECT_FALSE(contains(t, "AI Model: qwen2-vl"));
  // The box of the windows is a console line; progress is one line per item off a terminal.
  EXPECT_EQ(lines_starting(
                r.out, "[EXPORT] Export Complete: Exported to: " + (out / "summary.docx").string())
                .size(),
            1u);
  EXPECT_EQ(lines_starting(r.out, "[PROGRESS] ").size(), 3u);
  EXPECT_EQ(lines_starting(r.out, "[PROGRESS] 3/3 shot_2.png").size(), 1u);
  EXPECT_EQ(r.err, "");
}

TEST_F(CliExportTest, SummaryWithModelAsksOncePerImageAfterTheChecks) {
  FakeModelServer server({model_answer("ready"), model_answer("warm"), model_answer("Case one"),
                          model_answer("Case two")});
  CliResult r = run({"export", "summary", shots.string(), "-o", (out / "ai.docx").string(), "--ai",
                     "--model", "vision-x", "--limit", "2", "--context", "  Billing app  "},
                    server_env(server));
  ASSERT_EQ(r.status, 0) << r.err;
  auto t = texts(read_docx(out / "ai.docx"));
  EXPECT_TRUE(contains(t, "AI Model: vision-x"));
  EXPECT_TRUE(contains(t, "AI Context: Billing app"));
  EXPECT_TRUE(contains(t, "Case one") && contains(t, "Case two"));
  EXPECT_FALSE(contains(t, "3. shot_2.png")) << "--limit 2";
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u) << "the server check, the warm-up, one per image";
  json last = json::parse(requests.back().body);
  EXPECT_EQ(last["model"], "vision-x");
  EXPECT_NE(last["messages"][0]["content"].get<std::string>().find("\nBilling app\n"),
            std::string::npos);
}

TEST_F(CliExportTest, ReportTakesEachDescriptionFromItsSidecar) {
  write_bytes(shots / "shot_0.json", R"({"extracted_text": "Open the invoice list"})");
  write_bytes(shots / "shot_1.json", R"({"extracted_text": )");  // broken
  write_bytes(shots / "shot_2.png.json", R"({"extracted_text": "not this one"})");
  CliResult r = run({"export", "report", shots.string(), "-o", (out / "steps").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  json d = read_docx(out / "steps.docx");
  auto t = texts(d);
  EXPECT_EQ(t[0], "Clickory Documentation Report");
  EXPECT_TRUE(contains(t, "Open the invoice list"));
  EXPECT_EQ(std::count(t.begin(), t.end(), "Description: "), 1);
  EXPECT_FALSE(contains(t, "not this one"));
  EXPECT_TRUE(contains(t, "File: shot_2.png"));
  EXPECT_EQ(pictures(d), 3);
  EXPECT_EQ(lines_starting(r.out, "[EXPORT] Saved to: " + (out / "steps.docx").string()).size(),
            1u);
}

TEST_F(CliExportTest, AnimationsHoldOneFramePerImage) {
  CliResult gif = run(
      {"export", "animation", shots.string(), "--duration", "0.5", "-o", (out / "a.gif").string()});
  ASSERT_EQ(gif.status, 0) << gif.err;
  json probe = probe_video(out / "a.gif");
  ASSERT_EQ(probe["frames"].size(), 3u);
  for (const json& f : probe["frames"]) {
    std::string d = f.contains("duration_time") ? f["duration_time"] : f["pkt_duration_time"];
    EXPECT_DOUBLE_EQ(std::stod(d), 0.5);
  }
  EXPECT_EQ(lines_starting(gif.out, "[GIF EXPORT] Added frame ").size(), 3u);

  CliResult mp4 =
      run({"export", "animation", shots.string(), "--format", "mp4", "-o", (out / "v").string()});
  ASSERT_EQ(mp4.status, 0) << mp4.err;
  json video = probe_video(out / "v.mp4");
  EXPECT_EQ(video["streams"][0]["nb_read_frames"], "3");
  EXPECT_EQ(video["streams"][0]["r_frame_rate"], "1/2");
}

TEST_F(CliExportTest, AnalysisWritesCopiesAndBothReports) {
  FakeModelServer server({model_answer("ready"), model_answer("warm"),
                          model_answer("<b>Case</b> & one"), model_answer("Case two"),
                          model_answer("Case three")});
  fs::path folder = out / "analysis";
  CliResult r =
      run({"export", "analysis", shots.string(), "-o", folder.string(), "--model", "llava:7b"},
          server_env(server));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(out), std::set<std::string>{"analysis"}) << "nothing left beside it";
  EXPECT_EQ(entries(folder / "screenshots"),
            (std::set<std::string>{"shot_0.png", "shot_1.png", "shot_2.png"}));
  std::string md = read_bytes(folder / "report.md");
  EXPECT_EQ(md.rfind("# Screenshot Test Report\n\n_Generated on ", 0), 0u);
  EXPECT_NE(
      md.find("### shot_0.png\n\n![shot_0.png](./screenshots/shot_0.png)\n\n<b>Case</b> & one\n"),
      std::string::npos);
  EXPECT_NE(md.find("### shot_2.png\n\n![shot_2.png](./screenshots/shot_2.png)\n\nCase three\n"),
            std::string::npos);
  std::string html = read_bytes(folder / "report.html");
  EXPECT_EQ(
      html.rfind("<!doctype html><meta charset='utf-8'><title>Screenshot Test Report</title>", 0),
      0u);
  EXPECT_NE(html.find("&lt;b&gt;Case&lt;/b&gt; &amp; one"), std::string::npos);
  EXPECT_EQ(server.requests().size(), 5u);
  EXPECT_EQ(lines_starting(r.out, "[EXPORT] Export complete: Saved report.md and report.html in " +
                                      folder.string())
                .size(),
            1u);
}

// A copied, unpacked or synced folder gets its creation times in copy order, which says
// nothing of when the shots were taken: every export follows the times in the names. Two
// shots of one time keep their names' order; a name without a time, and one whose time is no
// date, follow in creation order.
TEST_F(CliExportTest, EveryExportOfACopiedFolderKeepsTheCaptureOrder) {
  const fs::path copy = tmp / "copy";
  fs::create_directories(copy);
  const std::vector<std::string> in_order = {
      "screenshot_20241231_235959_999999.png",     "screenshot_20250101_000000_000000.png",
      "screenshot_20250101_000000_000000 (2).png", "screenshot_20250101_000000_000001.jpg",
      "screenshot_20250101_000000_000001.png",     "screenshot_20250102_080000_000000.png",
      "notes.png",                                 "screenshot_20250231_120000_000000.png"};
  // Picture i has colour (20 i, 200 - 20 i, 90), so the frames show their order.
  for (std::size_t i : {5u, 2u, 6u, 0u, 4u, 7u, 1u, 3u}) {
    const auto n = static_cast<std::uint8_t>(i);
    write_solid_png(copy / in_order[i], 32, 24, 20 * n, 200 - 20 * n, 90);
    wait_for_later_creation_time(copy, copy / in_order[i]);
  }
  auto in_document_order = [](const std::vector<std::string>& all, const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& t : all)
      if (t.starts_with(prefix)) names.push_back(t.substr(prefix.size()));
    return names;
  };

  CliResult summary = run({"export", "summary", copy.string(), "-o", (out / "summary").string()});
  ASSERT_EQ(summary.status, 0) << summary.err;
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < in_order.size(); ++i) captions.push_back(std::to_string(i + 1) + ". " + in_order[i]);
  std::vector<std::string> summary_texts = texts(read_docx(out / "summary.docx"));
  std::vector<std::string> numbered;
  for (const std::string& t : summary_texts)
    if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) numbered.push_back(t);
  EXPECT_EQ(numbered, captions);
  EXPECT_EQ(lines_starting(summary.out, "[WARN] screenshot_20250231_120000_000000.png: ").size(), 1u);

  CliResult report = run({"export", "report", copy.string(), "-o", (out / "report").string()});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(in_document_order(texts(read_docx(out / "report.docx")), "File: "), in_order);

  CliResult gif = run({"export", "animation", copy.string(), "--duration", "0.5", "-o", (out / "a.gif").string()});
  ASSERT_EQ(gif.status, 0) << gif.err;
  // Every frame as ffmpeg decodes it, each one's first pixel against its picture's colour.
  const std::string frames = run_program({"ffmpeg", "-v", "error", "-i", host_path(out / "a.gif"), "-fps_mode",
                                          "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(frames.size(), in_order.size() * 32 * 24 * 3);
  for (std::size_t i = 0; i < in_order.size(); ++i) {
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(frames.data() + i * 32 * 24 * 3);
    EXPECT_NEAR(pixel[0], 20 * i, 8) << "frame " << i << " should be " << in_order[i];
    EXPECT_NEAR(pixel[1], 200 - 20 * i, 8) << "frame " << i << " should be " << in_order[i];
  }

  std::vector<ScriptedReply> answers = {model_answer("ready"), model_answer("warm")};
  for (const std::string& name : in_order) answers.push_back(model_answer("Case of " + name));
  FakeModelServer server(answers);
  CliResult analysis = run({"export", "analysis", copy.string(), "-o", (out / "analysis").string(), "--model", "m"},
                           server_env(server));
  ASSERT_EQ(analysis.status, 0) << analysis.err;
  std::istringstream md(read_bytes(out / "analysis" / "report.md"));
  std::vector<std::string> md_lines;
  for (std::string line; std::getline(md, line);) md_lines.push_back(line);
  EXPECT_EQ(in_document_order(md_lines, "### "), in_order);
  EXPECT_EQ(in_document_order(md_lines, "Case of "), in_order) << "each answer under its own picture";
}

TEST_F(CliExportTest, AnalysisIntoAnExistingFolderKeepsWhatElseIsThere) {
  FakeModelServer server({model_answer("ok")});
  fs::path folder = out / "existing";
  fs::create_directories(folder);
  write_bytes(folder / "notes.txt", "mine");
  CliResult r =
      run({"export", "analysis", shots.string(), "-o", folder.string()}, server_env(server));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(entries(folder),
            (std::set<std::string>{"notes.txt", "report.html", "report.md", "screenshots"}));
  EXPECT_EQ(entries(out), std::set<std::string>{"existing"});
}

struct BadInput {
  std::string name;
  std::vector<std::string> args;  // "{shots}", "{out}", "{empty}", "{plain}" are replaced
  int status;
  std::string message;  // expected in standard error
  std::string product;  // must not exist afterwards ("" when none)
  std::string server;   // "", "none", "500", "text" or "silent"
};

std::string fill(std::string arg, const std::map<std::string, std::string>& places) {
  for (const auto& [key, value] : places)
    for (size_t at = arg.find(key); at != std::string::npos; at = arg.find(key))
      arg.replace(at, key.size(), value);
  return arg;
}

TEST_F(CliExportTest, BadInputGivesAClearMessageAndWritesNothing) {
  fs::create_directories(tmp / "empty");
  fs::create_directories(tmp / "plain");
  write_bytes(tmp / "plain" / "notes.txt", "no pictures here");
  write_bytes(tmp / "plain" / "shot.json", "{}");
  const std::vector<BadInput> cases = {
      {"missing folder",
       {"export", "summary", "{tmp}/nowhere", "-o", "{out}/s.docx"},
       1,
       "folder not found",
       "{out}/s.docx"},
      {"empty folder",
       {"export", "report", "{tmp}/empty", "-o", "{out}/r.docx"},
       1,
       "no images in folder",
       "{out}/r.docx"},
      {"folder without images",
       {"export", "animation", "{tmp}/plain", "-o", "{out}/a.gif"},
       1,
       "no images in folder",
       "{out}/a.gif"},
      {"file for a folder",
       {"export", "summary", "{tmp}/plain/notes.txt", "-o", "{out}/s.docx"},
       1,
       "not a folder",
       "{out}/s.docx"},
      {"summary into a missing folder",
       {"export", "summary", "{shots}", "-o", "{out}/no/s.docx"},
       1,
       "output folder does not exist",
       "{out}/no"},
      {"report into a missing folder",
       {"export", "report", "{shots}", "-o", "{out}/no/r"},
       1,
       "output folder does not exist",
       "{out}/no"},
      {"animation into a missing folder",
       {"export", "animation", "{shots}", "-o", "{out}/no/a.gif"},
       1,
       "output folder does not exist",
       "{out}/no"},
      {"analysis into a missing folder",
       {"export", "analysis", "{shots}", "-o", "{out}/no/an"},
       1,
       "output folder does not exist",
       "{out}/no"},
      {"summary into a read-only folder",
       {"export", "summary", "{shots}", "-o", "{readonly}/s.docx"},
       1,
       "cannot write in the output folder",
       "{readonly}/s.docx"},
      {"report into a read-only folder",
       {"export", "report", "{shots}", "-o", "{readonly}/r.docx"},
       1,
       "cannot write in the output folder",
       "{readonly}/r.docx"},
      {"animation into a read-only folder",
       {"export", "animation", "{shots}", "-o", "{readonly}/a.gif"},
       1,
       "cannot write in the output folder",
       "{readonly}/a.gif"},
      {"analysis into a read-only folder",
       {"export", "analysis", "{shots}", "-o", "{readonly}/an"},
       1,
       "cannot write in the output folder",
       "{readonly}/an"},
      {"limit not a number",
       {"export", "summary", "{shots}", "--limit", "three"},
       2,
       "--limit",
       ""},
      {"limit zero",
       {"export", "analysis", "{shots}", "--limit", "0", "-o", "{out}/an"},
       2,
       "--limit",
       "{out}/an"},
      {"duration not a number",
       {"export", "animation", "{shots}", "--duration", "soon", "-o", "{out}/a.gif"},
       2,
       "--duration",
       "{out}/a.gif"},
      {"negative duration",
       {"export", "animation", "{shots}", "--duration", "-1", "-o", "{out}/a.gif"},
       2,
       "--duration",
       "{out}/a.gif"},
      {"unknown format",
       {"export", "animation", "{shots}", "--format", "avi", "-o", "{out}/a.gif"},
       2,
       "--format",
       "{out}/a.gif"},
      {"unknown option", {"export", "report", "{shots}", "--colour"}, 2, "--colour", ""},
      {"no folder", {"export", "report"}, 2, "DIR is required", ""},
      {"no subcommand", {"export"}, 2, "A subcommand is required", ""},
      {"unknown subcommand", {"export", "slides", "{shots}"}, 2, "A subcommand is required", ""},
      {"server unreachable",
       {"export", "summary", "{shots}", "--ai", "-o", "{out}/s.docx"},
       1,
       "cannot reach the model server",
       "{out}/s.docx",
       "none"},
      {"server error status",
       {"export", "summary", "{shots}", "--ai", "-o", "{out}/s.docx"},
       1,
       "HTTP status 500: model 'x' not found",
       "{out}/s.docx",
       "500"},
      {"server not speaking JSON",
       {"export", "analysis", "{shots}", "-o", "{out}/an"},
       1,
       "sent no chat answer",
       "{out}/an",
       "text"},
      {"server silent",
       {"export", "analysis", "{shots}", "-o", "{out}/an"},
       1,
       "timed out",
       "{out}/an",
       "silent"},
  };
  // A folder no one may write to, the super-user included.
  std::string readonly = geteuid() == 0 ? "/sys" : (tmp / "readonly").string();
  if (geteuid() != 0) {
    fs::create_directories(readonly);
    fs::permissions(readonly, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::map<std::string, std::string> places = {{"{shots}", shots.string()},
                                                     {"{out}", out.string()},
                                                     {"{tmp}", tmp.path().string()},
                                                     {"{readonly}", readonly}};
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(fill(a, places));
    std::unique_ptr<FakeModelServer> server;
    std::map<std::string, std::string> env = {
        {"CLICKORY_MODEL_PORT", std::to_string(unused_port())}, {"CLICKORY_MODEL_TIMEOUT", "1"}};
    if (c.server == "500")
      server = std::make_unique<FakeModelServer>(std::vector<ScriptedReply>{
          {500, "application/json", R"({"error":"model 'x' not found"})"}});
    if (c.server == "text")
      server = std::make_unique<FakeModelServer>(
          std::vector<ScriptedReply>{{200, "text/html", "<html>hello</html>"}});
    if (c.server == "silent")
      server = std::make_unique<FakeModelServer>(std::vector<ScriptedReply>{{.never_reply = true}});
    if (server) env["CLICKORY_MODEL_PORT"] = std::to_string(server->port());
    CliResult r = run(args, env);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("clickory: ", 0), 0u) << r.err;
    if (!c.product.empty()) {
      EXPECT_FALSE(fs::exists(fill(c.product, places)));
    }
    EXPECT_EQ(entries(out), std::set<std::string>{}) << "nothing at all in the output folder";
  }
}

// The first picture of a document or an animation as Pillow sees it: its pixel at each point.
std::vector<std::string> pixels_of(const fs::path& file,
                                   const std::vector<std::pair<int, int>>& points) {
  static const char* kRead = R"(
import io, sys, docx
from PIL import Image
path = sys.argv[1]
if path.endswith(".docx"):
    d = docx.Document(path)
    rid = d.inline_shapes[0]._inline.graphic.graphicData.pic.blipFill.blip.embed
    picture = Image.open(io.BytesIO(d.part.related_parts[rid].blob))
else:
    picture = Image.open(path)
picture = picture.convert("RGB")
for point in sys.argv[2:]:
    print(picture.getpixel(tuple(int(v) for v in point.split(","))))
)";
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kRead, file.string()};
  for (auto [x, y] : points) argv.push_back(std::to_string(x) + "," + std::to_string(y));
  int status = -1;
  std::string out = run_program(argv, &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --redact on the real finder: the written pictures are covered over the mail address and
// the key (and nowhere in the blank margin), the shot stays as it was; without the model the
// same commands say so and write nothing, and without --redact they do not need it.
TEST_F(CliExportTest, RedactCoversWhatTheFinderFindsAndAMissingModelWritesNothing) {
  fs::path secret = tmp / "secret";
  fs::create_directories(secret);
  fs::copy_file(REDACT_FIXTURE, secret / "shot.png");
  const std::string original = read_bytes(secret / "shot.png");
  // Inside the address, inside the key, the blank margin at the top left.
  const std::vector<std::pair<int, int>> points = {
      {170, 24}, {270, 56}, {4, 4}};  // between letters
  const std::vector<std::string> covered = {"(0, 0, 0)", "(0, 0, 0)", "(255, 255, 255)"};
  const std::vector<std::pair<std::vector<std::string>, fs::path>> commands = {
      {{"export", "report", secret.string(), "-o", (out / "r.docx").string()}, out / "r.docx"},
      {{"export", "summary", secret.string(), "-o", (out / "s.docx").string()}, out / "s.docx"},
      {{"export", "animation", secret.string(), "-o", (out / "a.gif").string()}, out / "a.gif"},
  };
  for (const auto& [args, product] : commands) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> redacting = args;
    redacting.push_back("--redact");
    CliResult missing = run(redacting, {{"CLICKORY_TESSDATA", (tmp / "nowhere").string()}});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_EQ(missing.err.rfind("clickory: error: Sensitive text cannot be covered: ", 0), 0u)
        << missing.err;
    EXPECT_NE(missing.err.find((tmp / "nowhere").string()), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("Nothing was written."), std::string::npos) << missing.err;
    EXPECT_EQ(entries(out), std::set<std::string>{});

    CliResult plain = run(args, {{"CLICKORY_TESSDATA", (tmp / "nowhere").string()}});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(pixels_of(product, points), covered) << "written as the shot is";
    fs::remove(product);

    CliResult r = run(redacting);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_starting(r.out, "[PROGRESS] 1/1 finding sensitive text").size(), 1u) << r.out;
    EXPECT_EQ(pixels_of(product, points), covered);
    EXPECT_EQ(read_bytes(secret / "shot.png"), original);
    fs::remove(product);
  }
}

// With --ai and --redact no request carries the shot as it is: the server check sends a blank
// picture and the test case requests the covered copy.
TEST_F(CliExportTest, RedactKeepsTheShotFromTheModelServer) {
  fs::path secret = tmp / "secret";
  fs::create_directories(secret);
  fs::copy_file(REDACT_FIXTURE, secret / "shot.png");
  FakeModelServer server({model_answer("ready"), model_answer("warm"), model_answer("Case one")});
  CliResult r = run(
      {"export", "summary", secret.string(), "-o", (out / "ai.docx").string(), "--ai", "--redact"},
      server_env(server));
  ASSERT_EQ(r.status, 0) << r.err;
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u) << "the server check, the warm-up, the shot";
  const std::string bytes = read_bytes(secret / "shot.png");
  const std::string shot =
      base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  for (std::size_t i = 0; i < requests.size(); ++i) {
    std::string sent = json::parse(requests[i].body)["messages"][0]["images"][0];
    EXPECT_NE(sent, shot) << "request " << i;
    write_bytes(tmp / ("sent" + std::to_string(i) + ".b64"), sent);
  }
  int status = -1;
  std::string seen = run_program(
      {"/usr/bin/python3", "-c",
       "import base64, io, sys\nfrom PIL import Image\nfor p in sys.argv[1:]:\n"
       "    i = Image.open(io.BytesIO(base64.b64decode(open(p).read()))).convert('RGB')\n"
       "    print(i.size, i.getpixel((170, 24)) if i.width > 170 else '')",
       (tmp / "sent0.b64").string(), (tmp / "sent1.b64").string(), (tmp / "sent2.b64").string()},
      &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, "(16, 16) \n(560, 112) (0, 0, 0)\n(560, 112) (0, 0, 0)\n");
}

// A picture too large for the finder is left out of a covered report with one line, and the
// report goes on with the others.
TEST_F(CliExportTest, RedactLeavesOutAPictureTooLargeToSearch) {
  fs::path secret = tmp / "secret";
  fs::create_directories(secret);
  fs::copy_file(REDACT_FIXTURE, secret / "a_shot.png");
  write_bytes(secret / "b_huge.png", png_claiming(16000, 16000));
  CliResult r =
      run({"export", "report", secret.string(), "--redact", "-o", (out / "r.docx").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines_starting(r.out, "[WARN] Not searched for sensitive text, so left out of the export: " +
                                (secret / "b_huge.png").string())
          .size(),
      1u)
      << r.out;
  json d = read_docx(out / "r.docx");
  EXPECT_EQ(pictures(d), 1);
  auto t = texts(d);
  EXPECT_EQ(
      std::count_if(
          t.begin(), t.end(),
          [](const std::string& line) {
            return line.starts_with(
                "[Error loading image: left out: it could not be searched for sensitive text");
          }),
      1);
}

TEST_F(CliExportTest, HelpAndVersionGoToStandardOutput) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "Usage: clickory [OPTIONS] SUBCOMMAND"},
      {{"--version"}, "clickory 1.0\n"},
      {{"export", "report", "--help"}, "Usage: clickory export report [OPTIONS] DIR"},
      {{"export", "analysis", "--help"}, "--limit N"},
      {{"record", "desktop", "--help"}, "--no-marker"},
  };
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(args.back());
    CliResult r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliExportTest, UnreadableFolderIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "the super-user reads every folder";
  fs::permissions(shots, fs::perms::none);
  CliResult r = run({"export", "summary", shots.string(), "-o", (out / "s.docx").string()});
  fs::permissions(shots, fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read folder"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "s.docx"));
}

// A model request that never ends, cut short by a stop request: the exit status says which,
// and neither the final file nor any temporary one remains.
TEST_F(CliExportTest, StopRequestDuringTheModelStepLeavesNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int signal;
    int status;
  };
  const std::vector<Case> cases = {
      {"summary, Ctrl+C",
       {"export", "summary", shots.string(), "--ai", "-o", (out / "s.docx").string()},
       SIGINT,
       130},
      {"summary, SIGTERM",
       {"export", "summary", shots.string(), "--ai", "-o", (out / "s.docx").string()},
       SIGTERM,
       143},
      {"analysis, Ctrl+C",
       {"export", "analysis", shots.string(), "-o", (out / "an").string()},
       SIGINT,
       130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModelServer server({model_answer("ready"), model_answer("warm"), {.never_reply = true}});
    std::map<std::string, std::string> env = server_env(server, "600");
    env.insert({{"DISPLAY", ""}, {"HOME", (tmp / "home").string()}});
    CliProcess program(c.args, tmp.path(), env);
    ASSERT_TRUE(eventually([&] { return server.requests().size() == 3; }, 20s)) << program.err();
    program.send_signal(c.signal);
    EXPECT_EQ(program.wait_exit(20s), c.status);
    EXPECT_NE(program.err().find("clickory: stopped; nothing was saved"), std::string::npos)
        << program.err();
    EXPECT_EQ(entries(out), std::set<std::string>{});
  }
}

}  // namespace
}  // namespace clickory::testing
