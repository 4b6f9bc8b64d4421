// The Word report with descriptions, read back with python-docx.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/time_format.h"
#include "common/utf8_path.h"
#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/export_test_support.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_docx;

class WordReport : public ::testing::Test {
 protected:
  void SetUp() override { set_clock(clock_); }
  void TearDown() override { set_clock(nullptr); }
  std::string stamp() const { return export_timestamp(clock_->now()); }
  std::string png(const std::string& name, int w = 400, int h = 300) {
    fs::path file = dir.path() / path_from_utf8(name);
    testing::write_solid_png(file, w, h, 10, 200, 30);
    return utf8_of(file);
  }

  testing::TempDir dir;
  std::shared_ptr<ManualClock> clock_ =
      std::make_shared<ManualClock>(WallTime(std::chrono::seconds(1718000000)));
  std::string captures = (dir / "caps").string();
};

const json& paragraph(const json& d, size_t i) { return d["paragraphs"].at(i); }

TEST_F(WordReport, EmptyListGivesHeaderAndClosingLineOnly) {
  std::string out = export_with_descriptions({}, captures);
  EXPECT_EQ(out, (fs::path(captures) / ("Clickory_Report_" + stamp() + ".docx")).string());
  json d = read_docx(out);
  ASSERT_EQ(d["paragraphs"].size(), 5u);
  EXPECT_EQ(paragraph(d, 0)["style"], "Title");
  EXPECT_EQ(paragraph(d, 0)["text"], "Clickory Documentation Report");
  EXPECT_EQ(paragraph(d, 0)["alignment"], "center");
  const json& info = paragraph(d, 1);
  EXPECT_EQ(info["alignment"], "center");
  ASSERT_EQ(info["runs"].size(), 3u);
  EXPECT_EQ(info["runs"][0]["text"], "Generated: " + format_local_time(clock_->now(), "%Y-%m-%d %H:%M:%S") + "\n");
  EXPECT_TRUE(info["runs"][0]["bold"]);
  EXPECT_EQ(info["runs"][1]["text"], "Total Screenshots: 0\n");
  EXPECT_FALSE(info["runs"][1]["bold"]);
  EXPECT_EQ(info["runs"][2]["text"], "Edited Descriptions: 0\n");
  EXPECT_EQ(paragraph(d, 2)["text"], "");
  EXPECT_EQ(paragraph(d, 3)["text"], "");
  const json& closing = paragraph(d, 4)["runs"][0];
  EXPECT_EQ(closing["text"], "Generated with Clickory - Every Step on Record");
  EXPECT_TRUE(closing["italic"]);
  EXPECT_EQ(closing["size"], 9.0);
  EXPECT_EQ(closing["colour"], "6C757D");
  EXPECT_EQ(paragraph(d, 4)["alignment"], "center");
  for (const char* side : {"top", "bottom", "left", "right"}) EXPECT_EQ(d["sections"][0][side], 914400) << side;
}

TEST_F(WordReport, PicturesFitThePageWithTheirCaption) {
  const std::vector<std::pair<int, int>> sizes = {
      {400, 300}, {228, 419}, {200, 400}, {100, 2000}, {2000, 100}, {600, 880}};
  std::vector<ScreenshotRecord> records;
  for (auto [w, h] : sizes)
    records.push_back({png(std::to_string(w) + "x" + std::to_string(h) + ".png", w, h), "", true, false});
  json d = read_docx(export_with_descriptions(records, captures, "fit"));
  testing::expect_pictures_fit_the_page(d, 6 * 914400, 66 * 12700, sizes);
}

TEST_F(WordReport, FileNameRules) {
  struct Case {
    std::string name;
    std::string expected_file;
  };
  const Case cases[] = {
      {"report", "report.docx"},
      {"report.docx", "report.docx"},
      {"REPORT.DOCX", "REPORT.DOCX.docx"},  // the comparison is case-sensitive
      {"", "Clickory_Report_" + stamp() + ".docx"},
      {std::string(250, 'n'), std::string(250, 'n') + ".docx"},  // the longest name a folder takes
  };
  for (const auto& c : cases) {
    std::string out = export_with_descriptions({}, captures, c.name);
    EXPECT_EQ(out, (fs::path(captures) / c.expected_file).string()) << c.name;
    EXPECT_TRUE(fs::exists(out)) << c.name;
  }
  fs::path absolute = dir / "elsewhere" / "chosen";
  fs::create_directories(absolute.parent_path());
  std::string fresh_captures = (dir / "new-caps").string();
  EXPECT_EQ(export_with_descriptions({}, fresh_captures, absolute.string()), absolute.string() + ".docx");
  EXPECT_TRUE(fs::exists(absolute.string() + ".docx"));
  EXPECT_TRUE(fs::is_directory(fresh_captures));  // still created
}

TEST_F(WordReport, SectionsFollowTheRecords) {
  std::vector<ScreenshotRecord> records = {
      {png("one.png", 400, 300), "  First line\nsecond line  ", true, true},
      {png("two.png", 200, 400), "  \n ", true, true},
      {(dir / "gone.png").string(), "described", true, false},
  };
  std::string out = export_with_descriptions(records, captures, "r");
  json d = read_docx(out);
  const json& ps = d["paragraphs"];
  EXPECT_EQ(paragraph(d, 1)["runs"][1]["text"], "Total Screenshots: 3\n");
  EXPECT_EQ(paragraph(d, 1)["runs"][2]["text"], "Edited Descriptions: 2\n");

  // Record 1: heading, label with note, description, blank, picture, caption, page break.
  size_t at = 3;
  EXPECT_EQ(ps[at]["style"], "Heading 2");
  EXPECT_EQ(ps[at]["text"], "Screenshot 1");
  EXPECT_EQ(ps[at]["runs"][0]["colour"], "DC2626");
  const json& label = ps[at + 1]["runs"];
  ASSERT_EQ(label.size(), 2u);
  EXPECT_EQ(label[0]["text"], "Description: ");
  EXPECT_TRUE(label[0]["bold"]);
  EXPECT_EQ(label[1]["text"], "\u2713 Edited by user");
  EXPECT_TRUE(label[1]["italic"]);
  EXPECT_EQ(label[1]["colour"], "28A745");
  EXPECT_EQ(ps[at + 2]["runs"][0]["text"], "First line\nsecond line");
  EXPECT_EQ(ps[at + 2]["runs"][0]["size"], 11.0);
  EXPECT_EQ(ps[at + 3]["text"], "");
  EXPECT_EQ(ps[at + 4]["runs"][0]["pictures"][0], json::array({5486400, 4114800}));
  EXPECT_EQ(ps[at + 5]["runs"][0]["text"], "File: one.png");
  EXPECT_EQ(ps[at + 5]["alignment"], "center");
  EXPECT_EQ(ps[at + 5]["runs"][0]["colour"], "6C757D");
  EXPECT_EQ(ps[at + 6]["runs"][0]["breaks"], json::array({"page"}));

  // Record 2: edited but blank description -> no description block at all.
  at += 7;
  EXPECT_EQ(ps[at]["text"], "Screenshot 2");
  // 6 in wide it would be 12 in tall: scaled to 9 in of writable height less 66 pt for the
  // heading, the caption and the page break.
  EXPECT_EQ(ps[at + 1]["runs"][0]["pictures"][0], json::array({3695700, 7391400}));
  EXPECT_EQ(ps[at + 2]["text"], "File: two.png");
  EXPECT_EQ(ps[at + 3]["runs"][0]["breaks"], json::array({"page"}));

  // Record 3: label without note, missing picture line, no page break after the last.
  at += 4;
  EXPECT_EQ(ps[at]["text"], "Screenshot 3");
  EXPECT_EQ(ps[at + 1]["runs"].size(), 1u);
  EXPECT_EQ(ps[at + 2]["text"], "described");
  const json& missing = ps[at + 4]["runs"][0];
  EXPECT_EQ(missing["text"], "[Image not found: " + records[2].path + "]");
  EXPECT_TRUE(missing["italic"]);
  EXPECT_EQ(missing["colour"], "DC3545");
  EXPECT_EQ(ps[at + 5]["text"], "");
  EXPECT_EQ(ps[at + 6]["text"], "Generated with Clickory - Every Step on Record");
  EXPECT_EQ(ps.size(), at + 7);
}

TEST_F(WordReport, BadPicturesBecomeErrorLines) {
  testing::write_bytes(dir / "text.png", "plain text");
  testing::write_bytes(dir / "empty.png", "");
  testing::write_bytes(dir / "huge.png", testing::png_claiming(30000, 30000));
  fs::create_directory(dir / "folder.png");
  std::vector<ScreenshotRecord> records = {{(dir / "text.png").string(), "", true, false},
                                           {(dir / "empty.png").string(), "", true, false},
                                           {(dir / "folder.png").string(), "", true, false},
                                           {(dir / "huge.png").string(), "", true, false}};
  json d = read_docx(export_with_descriptions(records, captures, "bad"));
  std::vector<std::string> errors;
  for (const json& p : d["paragraphs"])
    if (p["text"].get<std::string>().starts_with("[Error loading image: ")) errors.push_back(p["text"]);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("is no picture"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("is empty"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("is a directory"), std::string::npos) << errors[2];
  bool huge_embedded = false;
  for (const json& p : d["paragraphs"])
    if (p["text"] == "File: huge.png") huge_embedded = true;
  EXPECT_TRUE(huge_embedded);  // only its header is read
}

TEST_F(WordReport, OddNamesAndTextStayReadable) {
  struct Case {
    std::string name, caption;
  };
  const Case cases[] = {
      {"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC 'x'.png", "File: Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC 'x'.png"},
#ifndef _WIN32  // Windows names are UTF-16 text and hold no quotes: no stray bytes there
      {"we\"ird'\xFF.png", "File: we\"ird'\uFFFD.png"},
#endif
  };
  std::string rtl = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D bell\x07 <b>&amp;";
  // The report goes into a folder of such a name too, beside its picture.
  std::string folder = utf8_of(dir.path() / path_from_utf8("\xC3\xA4\xE6\x97\xA5"));
  fs::create_directory(path_from_utf8(folder));
  for (const Case& c : cases) {
    std::string report = export_with_descriptions({{png(c.name), rtl, true, false}}, folder, "odd \xC3\xA4");
    EXPECT_EQ(report, utf8_of(path_from_utf8(folder) / path_from_utf8("odd \xC3\xA4.docx")));
    json d = read_docx(path_from_utf8(report));
    bool caption = false, description = false;
    size_t pictures = 0;
    for (const json& p : d["paragraphs"]) {
      for (const json& r : p["runs"]) pictures += r["pictures"].size();
      caption |= p["text"] == c.caption;
      description |= p["text"] == "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D bell <b>&amp;";
    }
    EXPECT_TRUE(caption) << c.caption;
    EXPECT_TRUE(description);
    EXPECT_EQ(pictures, 1u) << c.caption;
  }
}

TEST_F(WordReport, FailuresOfTheWholeExportAreRaisedAndLeaveNoFile) {
  EXPECT_THROW(export_with_descriptions({}, captures, "missing-folder/r"), std::exception);
  EXPECT_FALSE(fs::exists(fs::path(captures) / "missing-folder"));
  testing::write_bytes(dir / "plainfile", "x");
  EXPECT_THROW(export_with_descriptions({}, (dir / "plainfile" / "sub").string()), std::exception);

  std::string out = export_with_descriptions({}, captures, "same");
  std::string before = testing::read_bytes(out);
  fs::create_directories(fs::path(captures) / "same2.docx" / "x");
  EXPECT_THROW(export_with_descriptions({}, captures, "same2"), std::exception);
  EXPECT_EQ(testing::read_bytes(out), before);
  for (const auto& e : fs::directory_iterator(captures))
    EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path();
}

}  // namespace
}  // namespace clickory::util
