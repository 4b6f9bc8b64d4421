// Which images the screen shows, in which order, with which first description.
#include <gtest/gtest.h>

#include <QThreadPool>

#include "common/utf8_path.h"
#include "platform/file_names.h"
#include "preview_fixture.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::write_bytes;

struct FileSpec {
  std::string name;
  double offset;        // seconds after the session start
  std::string content;  // "png", or the bytes of a sidecar
};

struct Shown {
  std::string name;
  std::string text;
  bool only_where_case_is_ignored = false;
};

struct LoadCase {
  const char* label;
  std::vector<FileSpec> files;
  std::vector<Shown> expected;
};

std::string ten_megabyte_sidecar() {
  return R"({"extracted_text": "big", "padding": ")" + std::string(10 * 1024 * 1024, 'x') + "\"}";
}

const LoadCase LOAD_CASES[] = {
    {"StartTimeIsInclusiveOneSecondEarlierHidden",
     {{"at_start.png", 0, "png"},
      {"second_early.png", -1, "png"},
      {"just_early.png", -0.000001, "png"}},
     {{"at_start.png", ""}}},
    {"OldestFirstEqualTimesKeepPngJpgJpegOrder",
     {{"c.jpeg", 5, "png"},
      {"b.jpg", 5, "png"},
      {"a.png", 5, "png"},
      {"d.png", 2, "png"},
      {"e.gif", 1, "png"}},
     {{"d.png", ""}, {"a.png", ""}, {"b.jpg", ""}, {"c.jpeg", ""}}},
    // Modified in another order, as in a copied folder: the names' times decide; a name
    // whose time is no real date goes with the other names, by its modification time.
    {"NamesWithTheirCaptureTimeComeFirstInThatOrder",
     {{"screenshot_20250101_120000_000002.png", 1, "png"},
      {"screenshot_20250101_120000_000001.png", 3, "png"},
      {"notes.png", 0, "png"},
      {"screenshot_20251301_120000_000000.png", 2, "png"},
      {"screenshot_20241231_235959_999999.jpg", 4, "png"}},
     {{"screenshot_20241231_235959_999999.jpg", ""},
      {"screenshot_20250101_120000_000001.png", ""},
      {"screenshot_20250101_120000_000002.png", ""},
      {"notes.png", ""},
      {"screenshot_20251301_120000_000000.png", ""}}},
    {"UpperCaseExtensionsByThePlatformRule",
     {{"A.PNG", 0, "png"}, {"b.png", 1, "png"}, {"C.Jpg", 2, "png"}},
     {{"A.PNG", "", true}, {"b.png", ""}, {"C.Jpg", "", true}}},
    {"SidecarReplacesTheExtensionAndIsNotAppended",
     {{"a.png", 0, "png"},
      {"a.json", 0, R"({"extracted_text": "Opened the menu\nthen Save"})"},
      {"b.png", 1, "png"},
      {"b.png.json", 1, R"({"extracted_text": "never read"})"}},
     {{"a.png", "Opened the menu\nthen Save"}, {"b.png", ""}}},
    {"EveryBadSidecarGivesAnEmptyDescription",
     {{"big.png", 0, "png"},
      {"big.json", 0, ten_megabyte_sidecar()},
      {"utf8.png", 1, "png"},
      {"utf8.json", 0, "{\"extracted_text\": \"caf\xe9 \xff\"}"},
      {"notjson.png", 2, "png"},
      {"notjson.json", 0, "{extracted_text: nope"},
      {"array.png", 3, "png"},
      {"array.json", 0, R"(["extracted_text"])"},
      {"missing.png", 4, "png"},
      {"missing.json", 0, R"({"text": "x"})"},
      {"number.png", 5, "png"},
      {"number.json", 0, R"({"extracted_text": 5})"},
      {"folder.png", 6, "png"}},
     {{"big.png", ""},
      {"utf8.png", ""},
      {"notjson.png", ""},
      {"array.png", ""},
      {"missing.png", ""},
      {"number.png", ""},
      {"folder.png", ""}}},
};

class LoadingRules : public PreviewFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadingRules, ShowTheRightImagesInOrderWithTheirDescriptions) {
  for (const FileSpec& f : GetParam().files) {
    if (f.content == "png") {
      shot(f.name, f.offset);
    } else {
      write_bytes(captures / f.name, f.content);
    }
  }
  if (std::string(GetParam().label).starts_with("EveryBad"))
    fs::create_directory(captures / "folder.json");
  auto screen = open();
  std::vector<std::pair<std::string, std::string>> want, got;
  for (const Shown& s : GetParam().expected)
    if (!s.only_where_case_is_ignored || platform::file_names_ignore_case())
      want.emplace_back(s.name, s.text);
  for (auto* card : screen->screenshot_frames) {
    ScreenshotRecord r = card->get_data();
    EXPECT_EQ(r.path, (captures / fs::path(r.path).filename()).string());
    got.emplace_back(fs::path(r.path).filename().string(), r.text);
  }
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadingRules, ::testing::ValuesIn(LOAD_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// A folder and shots named outside ASCII, as a Windows user's profile often is (and beyond the
// legacy code page there): each shot listed under its name, with its thumbnail, its sidecar's
// description and a typed one saved beside it, and its large view.
TEST_F(PreviewFixture, NamesOutsideAsciiAreReadAndWritten) {
  const fs::path folder = tmp.path() / path_from_utf8("Aufnahmen Jürgen 日本");
  fs::create_directories(folder);
  const fs::path picture = folder / path_from_utf8("画面 ü.png");
  clickory::testing::write_solid_png(picture, 640, 480, 200, 40, 40);
  clickory::testing::set_modified(picture, start, 1);
  write_bytes(folder / path_from_utf8("画面 ü.json"), R"({"extracted_text": "Öffnen 開く"})");
  QtPreviewEditScreen screen(utf8_of(folder), start);
  screen.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.thumbnails_pending(); }, 20000));
  ASSERT_EQ(screen.screenshot_frames.size(), 1u);
  auto* card = screen.screenshot_frames[0];
  EXPECT_EQ(card->screenshot_path, utf8_of(picture));
  EXPECT_EQ(card->get_data().text, "Öffnen 開く");
  EXPECT_EQ(card->thumbnail_label->image().size(), QSize(400, 300));
  EXPECT_TRUE(console.contains("[PREVIEW] Loading screenshot 1/1: 画面 ü.png"));
  EXPECT_TRUE(console.contains("[PREVIEW] Loading screenshots from: " + utf8_of(folder)));
  auto labels = card->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel* l) { return l->text() == "画面 ü.png"; }));
  card->description_edit->setPlainText("Gespeichert 保存");
  card->save_description();
  EXPECT_NE(clickory::testing::read_bytes(folder / path_from_utf8("画面 ü.json"))
                .find("Gespeichert 保存"),
            std::string::npos);
}

TEST_F(PreviewFixture, LoadingWritesItsConsoleLinesAndFirstStats) {
  shot("b.png", 2);
  shot("a.png", 1);
  shot("old.png", -5);
  auto screen = open();
  for (const char* line :
       {"[PREVIEW] Found 3 .png files", "[PREVIEW] Found 0 .jpg files",
        "[PREVIEW] Found 0 .jpeg files", "[PREVIEW] Total screenshots found: 3",
        "[PREVIEW] Screenshots after time filter: 2", "[PREVIEW] Loading screenshot 1/2: a.png",
        "[PREVIEW] Loading screenshot 2/2: b.png", "[PREVIEW] Successfully loaded 2 screenshots"})
    EXPECT_TRUE(console.contains(line)) << line;
  EXPECT_TRUE(console.contains("[PREVIEW] Loading screenshots from: " + captures.string()));
  EXPECT_EQ(console.lines_starting("[PREVIEW] Screenshot: ").size(), 3u);
  EXPECT_EQ(screen->info_label, nullptr);
  EXPECT_EQ(screen->stats_label->text(), "Total: 2 screenshots | Marked: 2 | Edited: 0");
  EXPECT_EQ(screen->windowTitle(), "Clickory - Preview & Edit Screenshots");
}

TEST_F(PreviewFixture, EmptyOrMissingFolderSaysSoAndExportAllWarns) {
  shot("old.png", -10);
  struct Case {
    fs::path dir;
    std::string info;
  };
  for (const Case& c : {Case{captures, "No screenshots found in this session."},
                        Case{tmp / "nowhere", "Capture directory '" + (tmp / "nowhere").string() +
                                                  "' not found."}}) {
    QtPreviewEditScreen screen(c.dir.string(), start);
    screen.show();
    ASSERT_NE(screen.info_label, nullptr);
    EXPECT_EQ(screen.info_label->text().toStdString(), c.info);
    EXPECT_EQ(screen.stats_label->text(), "Total: 0 screenshots | Marked: 0 | Edited: 0");
    clickory::testing::BoxSeen seen;
    {
      clickory::testing::ModalScript script(
          {clickory::testing::answer_box(QMessageBox::Ok, &seen)});
      clickory::testing::click(clickory::testing::button_with_text(&screen, "📄 Export All"));
    }
    EXPECT_EQ(seen.title, "No Screenshots");
    EXPECT_EQ(seen.text, "No screenshots available to export.");
    EXPECT_TRUE(screen.isVisible());
  }
}

// Broken pictures get their card with the failure text; the good ones around them load.
TEST_F(PreviewFixture, BrokenImagesGetAFailureCardAndTheRestLoad) {
  shot("good1.png", 0);
  write_bytes(captures / "empty.png", "");
  write_bytes(captures / "corrupt.png", "\x89PNG\r\n\x1a\n garbage that is no chunk at all");
  write_bytes(captures / "huge.png", clickory::testing::png_header_only(60000, 60000));
  std::string truncated = clickory::testing::read_bytes(shot("cut.png"));
  write_bytes(captures / "cut.png", truncated.substr(0, truncated.size() / 2));
  shot("good2.png", 9);
  int offset = 1;
  for (const char* name : {"empty.png", "corrupt.png", "huge.png", "cut.png"})
    clickory::testing::set_modified(captures / name, start, offset++);
  auto screen = open();
  ASSERT_EQ(names(*screen), (std::vector<std::string>{"good1.png", "empty.png", "corrupt.png",
                                                      "huge.png", "cut.png", "good2.png"}));
  for (auto* card : screen->screenshot_frames) {
    bool good = card->screenshot_path.find("good") != std::string::npos;
    EXPECT_EQ(card->thumbnail_label->image().isNull(), !good) << card->screenshot_path;
    if (!good)
      EXPECT_EQ(card->thumbnail_label->text(), "Failed to load screenshot")
          << card->screenshot_path;
  }
  EXPECT_EQ(screen->stats_label->text(), "Total: 6 screenshots | Marked: 6 | Edited: 0");
}

// A long session keeps its thumbnails packed; only the last painted ones stay as pixels,
// and any card unpacks its own again when it is painted.
TEST_F(PreviewFixture, HoldsOnlyTheLastPaintedThumbnailsUnpacked) {
  const int cards = static_cast<int>(MAX_UNPACKED_THUMBNAILS) + 6;
  for (int i = 0; i < cards; ++i)
    shot("s" + std::to_string(100 + i) + ".png", i, 64, 48, static_cast<std::uint8_t>(i * 7));
  auto screen = open();
  ASSERT_EQ(screen->screenshot_frames.size(), static_cast<size_t>(cards));
  auto unpacked = [&] {
    return std::count_if(screen->screenshot_frames.begin(), screen->screenshot_frames.end(),
                         [](auto* card) { return card->thumbnail_label->unpacked(); });
  };
  EXPECT_LE(unpacked(), static_cast<long>(MAX_UNPACKED_THUMBNAILS));
  for (auto* card : screen->screenshot_frames) {
    ASSERT_EQ(card->thumbnail_label->image().size(), QSize(400, 300));
    EXPECT_LE(unpacked(), static_cast<long>(MAX_UNPACKED_THUMBNAILS));
  }
  EXPECT_EQ(qRed(screen->screenshot_frames[5]->thumbnail_label->image().pixel(10, 10)), 35);
}

// A long session's screen stays quick: no card has a style sheet on itself, inside it or
// above it (each would give every widget below it parsed rules of its own), and thumbnails
// decode beside Qt's own pool, which painting waits on.
TEST_F(PreviewFixture, CardsStayLightAndPaintingNeverWaitsForDecoding) {
  for (int i = 0; i < 12; ++i) shot("s" + std::to_string(100 + i) + ".png", i, 1920, 1080);
  auto screen = std::make_unique<QtPreviewEditScreen>(captures.string(), start);
  screen->show();
  ASSERT_TRUE(screen->thumbnails_pending());
  EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
  screen->finish_loading();
  for (auto* card : screen->screenshot_frames) {
    for (QWidget* up = card; up != screen.get(); up = up->parentWidget())
      EXPECT_EQ(up->styleSheet(), QString()) << up->metaObject()->className();
    for (QWidget* inside : card->findChildren<QWidget*>())
      EXPECT_EQ(inside->styleSheet(), QString()) << inside->metaObject()->className();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->thumbnails_pending(); }, 20000));
}

}  // namespace
}  // namespace clickory::modern
