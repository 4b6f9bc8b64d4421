// The analysis export: copies, notifications, Markdown and HTML against a scripted model server.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/time_format.h"
#include "modes/export_ai.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/fake_model_server.h"
#include "util/ollama_client.h"

namespace clickory::modes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Notes = std::vector<std::pair<std::string, std::string>>;

class AnalysisExport : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock(clock_);
    fs::create_directories(shots);
  }
  void TearDown() override {
    set_clock(nullptr);
    util::set_model_server_settings({});
  }
  Notify recorder() {
    return [this](const std::string& t, const std::string& m) { notes.emplace_back(t, m); };
  }
  void images(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      testing::write_solid_png(shots / n, 16, 16, 5, 5, 5);
      testing::wait_for_later_creation_time(shots, shots / n);
    }
  }

  testing::TempDir dir;
  fs::path shots = dir / "shots";
  fs::path out = dir / "export";
  Notes notes;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(WallTime(std::chrono::seconds(1718000000)));
};

TEST_F(AnalysisExport, CopyOnlyKeepsContentTimesAndReadOnlyFlag) {
  images({"one.png", "two.png"});
  fs::last_write_time(shots / "one.png", fs::file_time_type::clock::now() - std::chrono::hours(5));
  fs::permissions(shots / "two.png", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(export_with_optional_analysis(shots, out, false, "m", std::nullopt, recorder()), out);
  EXPECT_EQ(notes, (Notes{{"Export complete", "Copied 2 screenshots to " + (out / "screenshots").string()}}));
  EXPECT_EQ(testing::read_bytes(out / "screenshots" / "one.png"), testing::read_bytes(shots / "one.png"));
  EXPECT_EQ(fs::last_write_time(out / "screenshots" / "one.png"), fs::last_write_time(shots / "one.png"));
  EXPECT_EQ(fs::status(out / "screenshots" / "two.png").permissions(), fs::status(shots / "two.png").permissions());
  EXPECT_FALSE(fs::exists(out / "report.md"));
  // A second run replaces the copies, read-only ones included.
  notes.clear();
  export_with_optional_analysis(shots, out, false, "m", std::nullopt, recorder());
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(AnalysisExport, NothingToExport) {
  images({"one.png"});
  export_with_optional_analysis(shots, out, true, "m", 0, recorder());
  EXPECT_EQ(notes, (Notes{{"Export", "No screenshots found in: " + shots.string()}}));
  EXPECT_FALSE(fs::exists(out / "screenshots"));
  EXPECT_THROW(export_with_optional_analysis(dir / "missing", out, true, "m", std::nullopt, recorder()),
               fs::filesystem_error);
}

TEST_F(AnalysisExport, ThreeImagesFourRequestsAndNotificationsInOrder) {
  images({"a b.png", "second.png", "third.png"});
  testing::FakeModelServer server({testing::model_answer("warm"), testing::model_answer(" <b>Title</b> & more "),
                                   testing::model_answer("two"), testing::model_answer("")});
  util::set_model_server_settings({server.port(), 5.0});
  export_with_optional_analysis(shots, out, true, "llava:13b", std::nullopt, recorder());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(json::parse(requests[0].body)["messages"][0]["content"], "(warm up, no output)");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(json::parse(requests[i].body)["messages"][0]["content"], VLM_PROMPT);
  EXPECT_TRUE(requests[1].body.starts_with(R"({"model":"llava:13b","messages":[{"role":"user","content":)"));
  EXPECT_EQ(notes, (Notes{{"Export", "Running AI analysis on 3 images with llava:13b\u2026"},
                          {"Progress", "1/3 analyzed: a b.png"},
                          {"Progress", "2/3 analyzed: second.png"},
                          {"Progress", "3/3 analyzed: third.png"},
                          {"Export complete", "Saved report.md and report.html in " + out.string()}}));

  std::string md = testing::read_text_file(out / "report.md");
  std::string now = format_local_time(clock_->now(), "%Y-%m-%dT%H:%M:%S");
  std::string expected = "# Screenshot Test Report\n\n_Generated on " + now +
                         "_\n\n---\n\n### a b.png\n\n![a b.png](./screenshots/a b.png)\n\n<b>Title</b> & more\n"
                         "\n---\n\n### second.png\n\n![second.png](./screenshots/second.png)\n\ntwo\n"
                         "\n---\n\n### third.png\n\n![third.png](./screenshots/third.png)\n\n"
                         "[AI ERROR] Empty response for third.png. Raw: ";
  EXPECT_TRUE(md.starts_with(expected)) << md;
  std::string html = testing::read_text_file(out / "report.html");
  EXPECT_EQ(html, _markdown_to_light_html(md));
  EXPECT_NE(html.find("&lt;b&gt;Title&lt;/b&gt; &amp; more"), std::string::npos);
  EXPECT_EQ(html.find("<b>Title"), std::string::npos);
}

TEST_F(AnalysisExport, UnreachableServerStillWritesBothReports) {
  images({"one.png", "two.png"});
  util::set_model_server_settings({testing::unused_port(), 5.0});
  export_with_optional_analysis(shots, out, true, "m", std::nullopt, recorder());
  std::string md = testing::read_text_file(out / "report.md");
  size_t errors = 0;
  for (size_t at = md.find("\n[AI ERROR] "); at != std::string::npos; at = md.find("\n[AI ERROR] ", at + 1)) ++errors;
  EXPECT_EQ(errors, 2u) << md;
  EXPECT_EQ(md.find("Make sure Ollama"), std::string::npos);  // no hint lines here
  EXPECT_TRUE(fs::exists(out / "report.html"));
}

TEST(AnalysisChat, RepliesWithoutHints) {
  testing::TempDir dir;
  testing::write_solid_png(dir / "x.png", 4, 4, 0, 0, 0);
  struct Case {
    testing::ScriptedReply reply;
    std::string expected;
    bool prefix;
  };
  const Case cases[] = {
      {{200, "text/plain", R"({"message":{"content":" ok "}})", false}, "ok", false},  // content type ignored
      {{503, "application/json", "{}", false}, "[AI ERROR] 503 error from http://127.0.0.1:", true},
      {{200, "application/json", "not json", false}, "[AI ERROR] [json.exception.parse_error", true},
      {{200, "application/json", "{}", false}, "[AI ERROR] Empty response for x.png. Raw: {}...", false},
      {{200, "", "", true}, "[AI ERROR] Read timed out", true},
  };
  for (const auto& c : cases) {
    testing::FakeModelServer server({c.reply});
    util::set_model_server_settings({server.port(), 1.0});
    std::string got = _chat_vision("m", dir / "x.png", "p");
    if (c.prefix)
      EXPECT_TRUE(got.starts_with(c.expected)) << got;
    else
      EXPECT_EQ(got, c.expected);
    EXPECT_EQ(got.find("\u2022"), std::string::npos) << got;
  }
  util::set_model_server_settings({});
}

TEST(MarkdownReport, PairsStopAtTheShorterList) {
  std::string md = build_markdown_report({"/x/one.png", "/x/two.png"}, {"only one"});
  EXPECT_NE(md.find("### one.png"), std::string::npos);
  EXPECT_EQ(md.find("two.png"), std::string::npos);
  EXPECT_TRUE(md.ends_with("\n\nonly one\n"));
}

TEST(LightHtml, EscapesOnlyAmpersandAndAngleBrackets) {
  EXPECT_EQ(_markdown_to_light_html("a<b>&\"'"),
            "<!doctype html><meta charset='utf-8'><title>Screenshot Test Report</title><style>"
            "body{font-family:system-ui,Segoe UI,Roboto,Arial;margin:32px;line-height:1.5}"
            "img{max-width:100%;border:1px solid #ddd;border-radius:8px;padding:6px;background:#fff}"
            "code,pre{background:#f6f8fa;padding:8px;border-radius:6px;display:block;white-space:pre-wrap}"
            "hr{border:none;border-top:1px solid #eee;margin:32px 0}</style><pre>a&lt;b&gt;&amp;\"'</pre>");
}

}  // namespace
}  // namespace clickory::modes
