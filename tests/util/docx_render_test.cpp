// Opens a Word report in LibreOffice (when installed) and converts it to PDF, as a user's
// word processor would open it.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/custom_exporter.h"
#include "util/export_test_support.h"

namespace clickory::util {
namespace {

TEST(DocxInLibreOffice, ReportConvertsToPdf) {
  int status = 0;
  testing::run_program({"sh", "-c", "command -v soffice"}, &status);
  if (status != 0) GTEST_SKIP() << "soffice is not installed";
  testing::TempDir dir;
  testing::write_solid_png(dir / "shot.png", 640, 400, 20, 90, 200);
  std::string report = export_with_descriptions({{(dir / "shot.png").string(), "A step", true, true}},
                                                (dir / "caps").string(), "r");
  testing::run_program({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                        "--convert-to", "pdf", "--outdir", dir.path().string(), report},
                       &status);
  EXPECT_EQ(status, 0);
  std::string pdf = testing::read_bytes(dir / "r.pdf");
  EXPECT_TRUE(pdf.starts_with("%PDF"));
}

}  // namespace
}  // namespace clickory::util
