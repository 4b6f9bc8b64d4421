// Pieces of the classic window that need no display: colours, pictograms, the icon file,
// Base64 and the report-name hint.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "gui/ico_file.h"
#include "gui/launcher.h"
#include "gui/pictograms.h"
#include "support/temp_dir.h"
#include "util/message_boxes.h"

namespace clickory::gui {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ScopedEnv;
using clickory::testing::TempDir;

TEST(DarkenColor, EachChannelTimesPoint85CutToWhole) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"#DC2626", "#bb2020"},                          // the Start buttons under the mouse
      {"#10B981", "#0d9d6d"},                          // Export Report under the mouse
      {"#1E3A8A", "#193175"}, {"#ffffff", "#d8d8d8"},  // 255 * 0.85 = 216.75 -> 216
      {"#000000", "#000000"}, {"#010203", "#000102"},  // fractions are cut, not rounded
      {"abcdef", "#91aecb"},                           // the "#" is optional
  };
  for (const auto& c : cases) EXPECT_EQ(darken_color(c.in), c.out) << c.in;
}

TEST(DarkenColor, RefusesOtherForms) {
  for (const char* bad : {"#fff", "", "#", "#12345g", "#1234567", "red"})
    EXPECT_THROW(darken_color(bad), std::invalid_argument) << bad;
}

TEST(Pictograms, SplitOffWithTheirVariationSelector) {
  auto desktop = split_pictogram("\xF0\x9F\x96\xA5\xEF\xB8\x8F  Start Desktop Mode");
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->key, "desktop");
  EXPECT_EQ(desktop->rest, "  Start Desktop Mode");
  auto web = split_pictogram("\xF0\x9F\x8C\x90  Start Web Mode");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->key, "web");
  EXPECT_EQ(web->rest, "  Start Web Mode");
  auto report = split_pictogram("\xF0\x9F\x93\x84  Export Report");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->rest, "  Export Report");
  EXPECT_FALSE(split_pictogram("Browse"));
  EXPECT_FALSE(split_pictogram(""));
}

TEST(Pictograms, ShippedAsPng) {
  for (const char* key : {"desktop", "web", "report"}) {
    auto png = embedded_pictogram_png(key);
    ASSERT_GT(png.size(), 8u) << key;
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
  }
  EXPECT_TRUE(embedded_pictogram_png("other").empty());
}

TEST(IcoFile, ShippedIconHasTheFourSizes) {
  auto pictures =
      read_ico_png_entries(fs::path(CLICKORY_SOURCE_ROOT) / "resources" / "clickory.ico");
  std::vector<int> sizes;
  for (const auto& p : pictures) sizes.push_back(p.size);
  EXPECT_EQ(sizes, (std::vector<int>{256, 48, 32, 16}));
}

TEST(IcoFile, BrokenFilesAreRefused) {
  TempDir dir;
  EXPECT_THROW(read_ico_png_entries(dir / "missing.ico"), std::runtime_error);
  std::ofstream(dir / "text.ico") << "not an icon";
  EXPECT_THROW(read_ico_png_entries(dir / "text.ico"), std::runtime_error);
  // A header that promises more entries than the file holds.
  std::ofstream(dir / "short.ico", std::ios::binary) << std::string("\0\0\1\0\5\0", 6);
  EXPECT_THROW(read_ico_png_entries(dir / "short.ico"), std::runtime_error);
}

TEST(ReportHint, HomeReportsFolderOrTheFixedText) {
  {
    ScopedEnv home("HOME", "/home/ada");
    EXPECT_EQ(report_folder_hint(), "Default: /home/ada/Documents/Clickory/Reports");
  }
  ScopedEnv no_home("HOME", "");
  EXPECT_EQ(
      report_folder_hint(),
      "Default: " + (fs::path("Documents") / "Clickory" / "Reports").make_preferred().string())
      << "the running system's own path form";
}

TEST(BoxText, LongPathsBreakBetweenFoldersNotInsideNames) {
  struct Case {
    std::string text;
    size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {"short", 64, "short"},
      {"/home/someone/Documents/Clickory/captures", 20,
       "/home/someone/\nDocuments/Clickory/\ncaptures"},
      {"C:\\Users\\Ada\\Documents\\Clickory", 16, "C:\\Users\\Ada\\\nDocuments\\\nClickory"},
      {"The folder cannot be used now", 12, "The folder\ncannot be\nused now"},
      {"line one\n\n/a/b/c", 64, "line one\n\n/a/b/c"},
      {"abcdefghijklmnop", 6, "abcdef\nghijkl\nmnop"},  // only a name longer than a line is cut
      {"/\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xA4\xC3\xB6\xC3\xBC", 5,
       "/\xC3\xA4\xC3\xB6\xC3\xBC/\n\xC3\xA4\xC3\xB6\xC3\xBC"},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(util::wrap_for_box(c.text, c.width), c.shown) << c.text;
}

}  // namespace
}  // namespace clickory::gui
