// Opens the Word report and the session summary in LibreOffice (when installed) and converts
// them to PDF, as a user's word processor would open them. With CLICKORY_RENDER_DIR set the
// PDFs are kept there for a look.
#include <gtest/gtest.h>

#include <cstdlib>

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
  void convert(const fs::path& docx) {
    int status = 0;
    testing::run_program({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                          "--convert-to", "pdf", "--outdir", dir.path().string(), docx.string()},
                         &status);
    EXPECT_EQ(status, 0);
    fs::path pdf = dir / (docx.stem().string() + ".pdf");
    EXPECT_TRUE(testing::read_bytes(pdf).starts_with("%PDF")) << pdf;
    if (const char* keep = std::getenv("CLICKORY_RENDER_DIR"))
      fs::copy_file(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing);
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
  testing::ScopedEnv home("HOME", (dir / "home").string());
  set_message_box_handler([](BoxKind, const std::string&, const std::string&) {});
  export_session_summary(captures.string(), (dir / "session_summary").string());
  set_message_box_handler(nullptr);
  convert(dir / "session_summary.docx");
}

}  // namespace
}  // namespace clickory::util
