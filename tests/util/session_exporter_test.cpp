// The session summary: report place, document content, boxes and the model step against a
// scripted model server.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "common/clock.h"
#include "common/time_format.h"
#include "support/console_capture.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/video_exporter.h"
#include "util/export_test_support.h"
#include "util/fake_model_server.h"
#include "util/message_boxes.h"
#include "util/ollama_client.h"
#include "util/session_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeModelServer;
using testing::ScriptedReply;

struct Box {
  BoxKind kind;
  std::string title;
  std::string text;
};

constexpr const char* kHints =
    "\n\u2022 Make sure Ollama is running (try: ollama serve)"
    "\n\u2022 Pull a vision model (e.g., ollama pull qwen2-vl  or  ollama pull llava:13b)";

class SessionSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock(clock_);
    set_message_box_handler([this](BoxKind k, const std::string& t, const std::string& x) {
      boxes.push_back({k, t, x});
    });
    fs::create_directories(captures);
  }
  void TearDown() override {
    set_clock(nullptr);
    set_message_box_handler(nullptr);
    set_model_server_settings({});
  }
  void use_server(int port, double timeout = 5.0) { set_model_server_settings({port, timeout}); }
  fs::path reports() const { return dir / "home" / "Documents" / "Clickory" / "Reports"; }
  std::string stamp() const { return export_timestamp(clock_->now()); }
  // Three images whose creation order is fixed by writing them one after the other.
  void three_images() {
    for (const char* name : {"b first.png", "a second.PNG", "c third.jpeg"}) {
      testing::write_solid_png(captures / name, 80, 40, 1, 2, 3);
      testing::wait_for_later_creation_time(captures, captures / name);
    }
  }
  std::vector<std::string> texts(const json& d) const {
    std::vector<std::string> out;
    for (const json& p : d["paragraphs"]) out.push_back(p["text"]);
    return out;
  }

  testing::TempDir dir;
  testing::ScopedHome home{dir / "home"};
  fs::path captures = dir / "caps";
  std::vector<Box> boxes;
  testing::ConsoleCapture console;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(WallTime(std::chrono::seconds(1718000000)));
};

TEST_F(SessionSummary, EmptyDirectoryIsSavedAndReported) {
  fs::path fresh = dir / "never" / "made";
  export_session_summary(fresh.string());
  EXPECT_TRUE(fs::is_directory(fresh));
  fs::path out = reports() / ("session_summary_" + stamp() + ".docx");
  json d = testing::read_docx(out);
  EXPECT_EQ(texts(d), (std::vector<std::string>{
                          "Session Summary",
                          "Exported on " + format_local_time(clock_->now(), "%Y-%m-%d %H:%M:%S"),
                          "Screenshots directory: " + fresh.string(), "No screenshots found."}));
  EXPECT_EQ(d["paragraphs"][0]["style"], "Title");
  EXPECT_EQ(d["sections"][0]["left"], 1143000);  // the writer's default margins
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::info);
  EXPECT_EQ(boxes[0].title, "Export Complete");
  EXPECT_EQ(boxes[0].text, "Exported to:\n" + out.string());
  EXPECT_TRUE(console.lines_starting("[EXPORT]").empty());
}

TEST_F(SessionSummary, ReportPlaceFollowsTheName) {
  fs::path cwd = fs::current_path();
  struct Case {
    std::string name;
    fs::path expected;
  };
  const Case cases[] = {
      {"session_summary.docx", reports() / "session_summary.docx"},
      {"summary", reports() / "summary.docx"},
      {"UPPER.DOCX", reports() / "UPPER.DOCX"},
      {(dir / "direct" / "x").string(), dir / "direct" / "x.docx"},
      {"rel/sub.docx", cwd / "rel" / "sub.docx"},
  };
  for (const auto& c : cases) EXPECT_EQ(session_report_path(c.name, stamp()), c.expected) << c.name;
  EXPECT_EQ(session_report_path(std::nullopt, stamp()), reports() / ("session_summary_" + stamp() + ".docx"));
}

TEST_F(SessionSummary, NoHomeFallsBackToTheCurrentDirectory) {
  testing::ScopedHome no_home("");
  EXPECT_EQ(session_report_path("x.docx", stamp()), fs::current_path() / "x.docx");
}

// When the Reports folder cannot be made, the completion box says where the report went.
TEST_F(SessionSummary, ReportsFolderThatCannotBeMadeIsNamedInTheBox) {
  fs::create_directories(dir / "home");
  testing::write_bytes(dir / "home" / "Documents", "a file");
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  export_session_summary(captures.string(), "here");
  fs::current_path(cwd);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Export Complete");
  fs::path reports_folder = dir / "home" / "Documents" / "Clickory" / "Reports";
  EXPECT_EQ(boxes[0].text, "Exported to:\n" + (dir / "here.docx").string() + "\n\nThe folder " +
                               reports_folder.string() + " could not be made (the folder " + reports_folder.string() +
                               " is not a folder), so the report went to the current folder.");
  EXPECT_TRUE(fs::is_regular_file(dir / "here.docx"));
}

TEST_F(SessionSummary, ListsImagesInCreationOrderWithoutTheModel) {
  three_images();
  testing::write_bytes(captures / "b first.png.json", "{}");
  fs::create_directories(captures / "sub.png");
  export_session_summary(captures.string(), "plain");
  json d = testing::read_docx(reports() / "plain.docx");
  std::vector<std::string> t = texts(d);
  ASSERT_EQ(t.size(), 3u + 3 * 3);
  EXPECT_EQ(t[3], "");
  EXPECT_EQ(t[4], "1. b first.png");
  EXPECT_EQ(d["paragraphs"][5]["runs"][0]["pictures"][0], json::array({5303520, 2651760}));
  EXPECT_EQ(t[7], "2. a second.PNG");
  EXPECT_EQ(t[10], "3. c third.jpeg");
  EXPECT_TRUE(console.contains("[EXPORT] Saved to: " + (reports() / "plain.docx").string()));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Export Complete");
}

TEST_F(SessionSummary, PicturesFitThePageWithTheirCaption) {
  const std::vector<std::pair<int, int>> sizes = {{228, 419}, {80, 40}, {500, 800}};
  for (auto [w, h] : sizes) {
    fs::path image = captures / (std::to_string(w) + "x" + std::to_string(h) + ".png");
    testing::write_solid_png(image, w, h, 1, 2, 3);
    testing::wait_for_later_creation_time(captures, image);
  }
  export_session_summary(captures.string(), "fit");
  json d = testing::read_docx(reports() / "fit.docx");
  testing::expect_pictures_fit_the_page(d, static_cast<std::int64_t>(5.8 * 914400), 42 * 12700, sizes);
}

// The empty line and the caption above each picture keep to its page, as python-docx reads
// them; the picture's own paragraph may break from what follows.
TEST_F(SessionSummary, CaptionsKeepWithTheirPicture) {
  testing::write_solid_png(captures / "screenshot_20250101_120000_000001.png", 228, 419, 1, 2, 3);
  testing::write_solid_png(captures / "screenshot_20250101_120000_000000.png", 1280, 720, 1, 2, 3);
  testing::write_bytes(captures / "screenshot_20250101_120000_000002.png", "not a picture");
  export_session_summary(captures.string(), "kept");
  json d = testing::read_docx(reports() / "kept.docx");
  const json& ps = d["paragraphs"];
  ASSERT_EQ(ps.size(), 3u + 3 * 3);
  for (size_t shot = 0; shot < 3; ++shot) {
    const size_t at = 3 + 3 * shot;
    EXPECT_TRUE(ps[at]["keep_with_next"]) << at;
    EXPECT_TRUE(ps[at + 1]["keep_with_next"]) << ps[at + 1]["text"];
    EXPECT_EQ(ps[at + 1]["text"],
              std::to_string(shot + 1) + ". screenshot_20250101_120000_00000" + std::to_string(shot) + ".png");
    EXPECT_FALSE(ps[at + 2]["keep_with_next"]) << at + 2;
  }
  EXPECT_TRUE(ps[11]["text"].get<std::string>().starts_with("(Failed to insert image: ")) << ps[11]["text"];
}

TEST_F(SessionSummary, LimitKeepsTheFirstImagesOnlyWhenPositive) {
  three_images();
  const std::pair<int, size_t> cases[] = {{2, 2}, {0, 3}, {-1, 3}, {5, 3}};
  for (auto [limit, expected] : cases) {
    export_session_summary(captures.string(), "lim", false, "m", limit);
    std::vector<std::string> t = texts(testing::read_docx(reports() / "lim.docx"));
    EXPECT_EQ(t.size(), 3 + 3 * expected) << limit;
  }
}

// A full disk under every export: the failure names the file and the cause, nothing is
// reported saved, the earlier file stays as it was, and the export works once space is back.
TEST_F(SessionSummary, FullDiskFailsEveryExportClearlyAndKeepsTheEarlierFile) {
  testing::SmallDisk disk;
  if (!disk.available()) GTEST_SKIP() << "mounting a small disk needs root";
  three_images();
  std::vector<ScreenshotRecord> records;
  for (const auto& entry : fs::directory_iterator(captures)) records.push_back({entry.path().string(), "step", true, false});
  const fs::path out = disk.path() / "out";
  fs::create_directories(out);
  struct Kind {
    const char* file;
    std::function<void()> run;  // raises, or reports through the box
    const char* words;  // after "Cannot save {file}: ", or the whole text
  };
  const Kind kinds[] = {
      {"r.docx", [&] { util::export_with_descriptions(records, out.string(), "r"); }, "the disk is full."},
      {"s.docx", [&] { export_session_summary(captures.string(), (out / "s.docx").string()); }, "the disk is full."},
      {"a.gif", [&] { util::export_screenshots_as_video(records, out.string(), "a", 1.0, "gif"); }, "the disk is full."},
      {"v.mp4", [&] { util::export_screenshots_as_video(records, out.string(), "v", 1.0, "mp4"); },
       "Failed to create video writer"},  // the encoder cannot even start its file
  };
  for (const auto& kind : kinds) {
    kind.run();
    std::string earlier = testing::read_bytes(out / kind.file);
    disk.fill();
    boxes.clear();
    console.clear();
    std::string failure;
    try {
      kind.run();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure.empty() && !boxes.empty()) failure = boxes[0].text;
    std::string words = kind.words;
    EXPECT_EQ(failure, words.starts_with("Failed") ? words : "Cannot save " + (out / kind.file).string() + ": " + words)
        << kind.file;
    EXPECT_TRUE(console.lines_starting("[EXPORT] Saved").empty()) << kind.file;
    EXPECT_EQ(testing::read_bytes(out / kind.file), earlier) << kind.file;
    for (const auto& entry : fs::directory_iterator(out))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
    disk.free_space();
    kind.run();
    EXPECT_GT(fs::file_size(out / kind.file), 0u) << kind.file;
  }
}

// The peak resident memory of this process since the last reset, in MiB (Linux).
long peak_mib(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// Each picture that cannot go in whole gets its note in place; nothing is read whole to
// find out that it is no picture, and no picture is placed beyond what the format allows.
TEST_F(SessionSummary, BrokenPicturesGetTheirNoteInPlace) {
  testing::write_solid_png(dir / "whole.png", 400, 300, 10, 200, 30);
  std::string whole = testing::read_bytes(dir / "whole.png");
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"is no picture that can be read", [](const fs::path& p) { testing::write_bytes(p, "not an image"); }},
      {"is cut short or damaged", [&](const fs::path& p) { testing::write_bytes(p, whole.substr(0, whole.size() / 2)); }},
      {"too narrow and tall", [](const fs::path& p) { testing::write_bytes(p, testing::png_claiming(1, 2147483647)); }},
      {"is no picture that can be read",  // sparse: 3 GB of nothing
       [](const fs::path& p) {
         std::ofstream(p) << "";
         fs::resize_file(p, 3ull << 30);
       }},
  };
  for (const auto& [note, make] : cases) {
    fs::remove_all(captures);
    fs::create_directories(captures);
    make(captures / "bad.png");
    long before = peak_mib(true);
    export_session_summary(captures.string(), "bad");
    EXPECT_LT(peak_mib(false) - before, 200) << note << ": the file was read whole";
    std::vector<std::string> t = texts(testing::read_docx(reports() / "bad.docx"));
    ASSERT_EQ(t.size(), 6u) << note;
    EXPECT_TRUE(t[5].starts_with("(Failed to insert image: ")) << t[5];
    EXPECT_NE(t[5].find(note), std::string::npos) << t[5];
    EXPECT_EQ(testing::read_docx(reports() / "bad.docx")["paragraphs"][4]["runs"].size(), 1u) << "no picture";
  }
}

TEST_F(SessionSummary, FailedSaveShowsTheErrorBox) {
  three_images();
  fs::create_directories(dir / "blocked.docx" / "x");
  export_session_summary(captures.string(), (dir / "blocked.docx").string());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, BoxKind::error);
  EXPECT_EQ(boxes[0].title, "Export Error");
  EXPECT_EQ(boxes[0].text, "Cannot save " + (dir / "blocked.docx").string() + ": a folder of that name is in the way.");
  auto errors = console.lines_starting("[ERROR] Export failed: ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "[ERROR] Export failed: " + boxes[0].text);
}

TEST_F(SessionSummary, ModelStepSendsWarmUpThenOneRequestPerImage) {
  three_images();
  FakeModelServer server({testing::model_answer("ignored"), testing::model_answer("  Case one\nStep 1.  "),
                          testing::model_answer("Case two"), testing::model_answer("Case three")});
  use_server(server.port());
  export_session_summary(captures.string(), "ai", true, "llava:13b", std::nullopt, "  German, system X  ");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  std::string first_image = testing::read_bytes(captures / "b first.png");
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/chat");
    EXPECT_EQ(r.content_type, "application/json");
  }
  json warm = json::parse(requests[0].body);
  EXPECT_EQ(warm["messages"][0]["content"], "(warm up, no output)");
  EXPECT_EQ(warm["messages"][0]["images"][0], json::parse(requests[1].body)["messages"][0]["images"][0]);
  // Field order as written, the picture as stored, the context in place of the placeholder.
  std::string body = requests[1].body;
  EXPECT_TRUE(body.starts_with("{\"model\":\"llava:13b\",\"messages\":[{\"role\":\"user\",\"content\":"));
  EXPECT_TRUE(body.ends_with("]}],\"keep_alive\":\"30m\",\"stream\":false}")) << body.substr(body.size() - 60);
  EXPECT_EQ(json::parse(body)["messages"][0]["content"], session_prompt("German, system X"));
  EXPECT_NE(session_prompt("German, system X").find("\nGerman, system X\n"), std::string::npos);
  std::string b64 = testing::run_program({"base64", "-w0", testing::host_path(captures / "b first.png")});
  EXPECT_EQ(json::parse(body)["messages"][0]["images"][0], b64);

  std::vector<std::string> t = texts(testing::read_docx(reports() / "ai.docx"));
  ASSERT_EQ(t.size(), 5u + 4 * 3);
  EXPECT_EQ(t[3], "AI Model: llava:13b");
  EXPECT_EQ(t[4], "AI Context: German, system X");
  EXPECT_EQ(t[8], "Case one\nStep 1.");
  EXPECT_EQ(t[12], "Case two");
  EXPECT_EQ(t[16], "Case three");
}

TEST_F(SessionSummary, BlankContextSendsNoneProvided) {
  testing::write_solid_png(captures / "one.png", 10, 10, 0, 0, 0);
  FakeModelServer server({testing::model_answer("x")});
  use_server(server.port());
  export_session_summary(captures.string(), "ctx", true, "m", std::nullopt, " \t ");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  std::string prompt = json::parse(requests[1].body)["messages"][0]["content"];
  EXPECT_NE(prompt.find("constraints):\n(none provided)\n\nReturn"), std::string::npos) << prompt;
  std::vector<std::string> t = texts(testing::read_docx(reports() / "ctx.docx"));
  EXPECT_EQ(t[3], "AI Model: m");
  EXPECT_EQ(t[4], "");  // no context paragraph: the image block follows
}

TEST(ModelRequestPrompt, TemplateIsSentUnchangedAroundTheContext) {
  EXPECT_EQ(session_prompt(""),
            "You are a QA analyst. Given the application screenshot, produce a concise, testable case.\n\n"
            "Additional context from the user (may include target language, system name, naming conventions, "
            "or constraints):\n(none provided)\n\n"
            "Return with these sections in plain text (no markdown formatting required):\n- Test Case Title\n"
            "- Preconditions (if any)\n- Steps (numbered 1., 2., 3., based strictly on what is visible)\n"
            "- Expected Result\n\nImportant:\n- Follow the user\u2019s language and naming guidance above.\n"
            "- Avoid speculation. If something is ambiguous, state the assumption explicitly.\n");
}

class ModelReplies : public SessionSummary {
 protected:
  std::string ask(std::vector<ScriptedReply> script, double timeout = 5.0) {
    FakeModelServer server(std::move(script));
    use_server(server.port(), timeout);
    return _vlm_describe_image("m", image, "p");
  }
  fs::path image = dir / "shot one.png";
  void SetUp() override {
    SessionSummary::SetUp();
    testing::write_solid_png(image, 8, 8, 0, 0, 0);
  }
};

TEST_F(ModelReplies, EachReplyShapeGivesItsText) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::string expected;  // exact, or a prefix when `prefix`
    bool prefix = false;
  };
  const Case cases[] = {
      {"answer", testing::model_answer("  fine  "), "fine"},
      {"empty content", testing::model_answer("   "),
       R"([AI ERROR] Empty response for shot one.png. Raw: {"done":true,"message":{"content":"   ","role":"assistant"},"model":"m"}...)"},
      {"no JSON content type", {200, "text/plain", R"({"message":{"content":"x"}})", false},
       "[AI ERROR] Empty response for shot one.png. Raw: {}..."},
      {"null message", {200, "application/json", R"({"message":null})", false},
       "[AI ERROR] Empty response for shot one.png. Raw: {\"message\":null}..."},
      {"error status", {500, "application/json", R"({"error":"boom"})", false}, "[AI ERROR] 500 error from", true},
      {"not found", {404, "text/plain", "404 page not found", false}, "[AI ERROR] 404 error from", true},
      {"top level not an object", {200, "application/json", "[1,2]", false},
       "[AI ERROR] reply is not a JSON object"},
      {"message not an object", {200, "application/json", R"({"message":"hi"})", false},
       "[AI ERROR] 'message' in the reply is not an object"},
      {"content not text", {200, "application/json", R"({"message":{"content":5}})", false},
       "[AI ERROR] 'content' in the reply is not text"},
      {"broken JSON", {200, "application/json", "{oops", false}, "[AI ERROR] ", true},
  };
  for (const auto& c : cases) {
    std::string got = ask({c.reply});
    if (c.prefix)
      EXPECT_TRUE(got.starts_with(c.expected)) << c.what << ": " << got;
    else
      EXPECT_EQ(got, c.expected) << c.what;
    bool exchange_failed = std::string(c.what) == "error status" || std::string(c.what) == "not found";
    EXPECT_EQ(got.ends_with(kHints), exchange_failed) << c.what << ": " << got;
  }
}

TEST_F(ModelReplies, LongRawIsCutAtTwoHundredCharacters) {
  std::string filler(300, 'x');
  std::string got = ask({{200, "application/json", R"({"message":{"content":""},"pad":")" + filler + "\"}", false}});
  std::string raw = got.substr(got.find("Raw: ") + 5);
  EXPECT_EQ(raw.size(), 200u + 3);
  EXPECT_TRUE(raw.ends_with("...")) << raw;
}

TEST_F(ModelReplies, SilentServerTimesOutWithHints) {
  auto start = std::chrono::steady_clock::now();
  std::string got = ask({{200, "", "", true}}, 1.0);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(got.starts_with("[AI ERROR] ")) << got;
  EXPECT_TRUE(got.ends_with(kHints)) << got;
  EXPECT_LT(took, 4.0);
}

TEST_F(ModelReplies, NoServerAndUnreadableImage) {
  use_server(testing::unused_port());
  std::string got = _vlm_describe_image("m", image, "p");
  EXPECT_TRUE(got.starts_with("[AI ERROR] ")) << got;
  EXPECT_TRUE(got.ends_with(kHints)) << got;
  std::string missing = _vlm_describe_image("m", dir / "missing.png", "p");
  EXPECT_TRUE(missing.starts_with("[AI ERROR] cannot open image file")) << missing;
  EXPECT_FALSE(missing.ends_with(kHints));
}

TEST_F(SessionSummary, UnreachableServerWritesErrorsInPlace) {
  three_images();
  use_server(testing::unused_port());
  export_session_summary(captures.string(), "down", true);
  std::vector<std::string> t = texts(testing::read_docx(reports() / "down.docx"));
  int errors = 0;
  for (const auto& s : t) errors += s.starts_with("[AI ERROR] ") && s.ends_with(kHints);
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace clickory::util
