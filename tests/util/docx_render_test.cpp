// Opens the Word report and the session summary in LibreOffice (when installed) and converts
// them to PDF, as a user's word processor would open them. With CLICKORY_RENDER_DIR set the
// PDFs are kept there for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/export_test_support.h"
#include "util/message_boxes.h"
#include "util/session_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

class DocxInLibreOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    testing::run_program({"sh", "-c", "command -v soffice"}, &status);
    if (status != 0) GTEST_SKIP() << "soffice is not installed";
    fs::create_directories(captures);
    testing::write_solid_png(captures / "shot one.png", 1280, 720, 20, 90, 200);
    testing::write_rgba_png(captures / "shot two.png", 600, 800, 200, 40, 40, 160);
  }
  // Converts to PDF and gives the number of pages.
  int convert(const fs::path& docx) {
    int status = 0;
    testing::run_program({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                          "--convert-to", "pdf", "--outdir", dir.path().string(), docx.string()},
                         &status);
    EXPECT_EQ(status, 0);
    fs::path pdf = dir / (docx.stem().string() + ".pdf");
    EXPECT_TRUE(testing::read_bytes(pdf).starts_with("%PDF")) << pdf;
    if (const char* keep = std::getenv("CLICKORY_RENDER_DIR"))
      fs::copy_file(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing);
    return page_count(testing::read_bytes(pdf));
  }
  // The text of each page of the PDF that convert() made of `docx` (pdftotext, from poppler).
  std::vector<std::string> page_texts(const fs::path& docx, int pages) {
    std::vector<std::string> texts;
    const fs::path pdf = dir / (docx.stem().string() + ".pdf");
    for (int page = 1; page <= pages; ++page) {
      const std::string n = std::to_string(page);
      texts.push_back(testing::run_program({"pdftotext", "-f", n, "-l", n, "-layout", pdf.string(), "-"}));
    }
    return texts;
  }
  // Page objects of the PDF ("/Type /Page", not the "/Pages" tree above them).
  static int page_count(const std::string& pdf) {
    static const std::regex page(R"(/Type\s*/Page(?![a-zA-Z]))");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
  }
  // Shots of a tall, narrow window, as a calculator's.
  std::vector<fs::path> tall_shots(int n) {
    std::vector<fs::path> shots;
    fs::create_directories(dir / "tall");
    for (int i = 0; i < n; ++i) {
      shots.push_back(dir / "tall" / ("tall " + std::to_string(i) + ".png"));
      testing::write_solid_png(shots.back(), 228, 419, 60, 60, 200 - 10 * i);
    }
    return shots;
  }
  testing::TempDir dir;
  fs::path captures = dir / "caps";
};

TEST_F(DocxInLibreOffice, WordReportConvertsToPdf) {
  std::vector<ScreenshotRecord> records = {
      {(captures / "shot one.png").string(), "Open the settings page.\nThen press \"Save\" & wait.", true, true},
      {(captures / "shot two.png").string(), "", true, false},
      {(captures / "gone.png").string(), "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D - right-to-left text", true, false}};
  convert(export_with_descriptions(records, captures.string(), "word_report"));
}

TEST_F(DocxInLibreOffice, SessionSummaryConvertsToPdf) {
  testing::ScopedHome home(dir / "home");
  set_message_box_handler([](BoxKind, const std::string&, const std::string&) {});
  export_session_summary(captures.string(), (dir / "session_summary").string());
  set_message_box_handler(nullptr);
  convert(dir / "session_summary.docx");
}

// A picture taller than the page used to be cut off on a page of its own, away from its
// caption: each tall shot then took two pages or more.
TEST_F(DocxInLibreOffice, TallShotsFitThePageInBothReports) {
  constexpr int kShots = 6;
  auto shots = tall_shots(kShots);
  std::vector<ScreenshotRecord> records;
  for (const auto& shot : shots) records.push_back({shot.string(), "", true, false});
  // The title's page, then a page per shot with its heading, picture and caption.
  EXPECT_LE(convert(export_with_descriptions(records, captures.string(), "tall_report")), kShots + 1);

  testing::ScopedHome home(dir / "home");
  set_message_box_handler([](BoxKind, const std::string&, const std::string&) {});
  export_session_summary((dir / "tall").string(), (dir / "tall_summary").string());
  set_message_box_handler(nullptr);
  // One shot after the other: the header's page, then a page per shot at most.
  EXPECT_LE(convert(dir / "tall_summary.docx"), kShots + 1);
}

// Each caption of the summary stands on the page of the picture below it, for tall and wide
// shots alike: captions came first and a tall picture moved on, leaving its caption behind.
TEST_F(DocxInLibreOffice, SummaryCaptionsShareThePageOfTheirPicture) {
  const fs::path shots = dir / "mixed";
  fs::create_directories(shots);
  const std::pair<int, int> sizes[] = {{228, 419}, {1280, 720}, {228, 419}, {228, 419}, {1920, 400}, {500, 800}};
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    names.push_back("screenshot_20250101_1200" + std::to_string(10 + i) + "_000000.png");
    testing::write_solid_png(shots / names.back(), sizes[i].first, sizes[i].second, 40, 40 + 30 * i, 200);
  }
  testing::ScopedHome home(dir / "home");
  set_message_box_handler([](BoxKind, const std::string&, const std::string&) {});
  export_session_summary(shots.string(), (dir / "mixed_summary").string());
  set_message_box_handler(nullptr);
  const fs::path summary = dir / "mixed_summary.docx";
  const int pages = convert(summary);
  // pdfimages lists each picture with its page, in the order of the document.
  const fs::path pdf = dir / "mixed_summary.pdf";
  std::istringstream listing(testing::run_program({"pdfimages", "-list", pdf.string()}));
  std::vector<int> picture_pages;
  for (std::string line; std::getline(listing, line);) {
    std::istringstream fields(line);
    int page = 0;
    if (fields >> page) picture_pages.push_back(page);
  }
  ASSERT_EQ(picture_pages.size(), names.size());
  std::vector<std::string> texts = page_texts(summary, pages);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string caption = std::to_string(i + 1) + ". " + names[i];
    const std::string& text = texts.at(picture_pages[i] - 1);
    EXPECT_NE(text.find(caption), std::string::npos) << caption << " is not on page " << picture_pages[i] << ":\n"
                                                     << text;
  }
}

// Each heading stands on the page of its picture, whose caption follows it there: a picture
// too tall for the rest of the first page used to leave its heading behind.
TEST_F(DocxInLibreOffice, EachHeadingAndDescriptionShareThePageOfTheirPicture) {
  auto shots = tall_shots(4);
  std::string long_text;
  for (int i = 0; i < 12; ++i) long_text += "Enter the customer's number and press the lookup button once. ";
  const std::vector<std::string> descriptions = {"Open the calculator.", "", long_text + "\nand a second line",
                                                 "Press \"=\"."};
  std::vector<ScreenshotRecord> records;
  for (size_t i = 0; i < shots.size(); ++i) records.push_back({shots[i].string(), descriptions[i], true, i == 0});
  const fs::path report = export_with_descriptions(records, captures.string(), "kept_together");
  const int pages = convert(report);
  EXPECT_EQ(pages, 4) << "the title block shares the first shot's page";
  int found = 0;
  for (const std::string& text : page_texts(report, pages)) {
    for (size_t i = 0; i < shots.size(); ++i) {
      if (text.find("Screenshot " + std::to_string(i + 1)) == std::string::npos) continue;
      ++found;
      EXPECT_NE(text.find("File: " + shots[i].filename().string()), std::string::npos)
          << "Screenshot " << i + 1 << " is parted from its picture:\n" << text;
      if (!descriptions[i].empty())
        EXPECT_NE(text.find(descriptions[i].substr(0, 12)), std::string::npos) << text;
    }
  }
  EXPECT_EQ(found, 4);
}

}  // namespace
}  // namespace clickory::util
