// Nothing the user did on the review screen is lost: keys that used to throw work away,
// descriptions kept in the sidecar files, and the order of the shots after an annotation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTextEdit>

#include "modern/gui/qt_image_editor.h"
#include "preview_fixture.h"
#include "util/custom_exporter.h"
#include "util/sidecar.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::button_with_text;
using clickory::testing::click;
using clickory::testing::ModalScript;

// The sidecar as Python's json module reads it, printed back as sorted JSON; "" when absent.
std::string sidecar_as_python_reads_it(const fs::path& image) {
  fs::path file = util::sidecar_path(image);
  if (!fs::exists(file)) return "";
  int status = -1;
  std::string out = clickory::testing::run_program(
      {"python3", "-c",
       "import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8')), "
       "sort_keys=True, ensure_ascii=False))",
       clickory::testing::host_path(file)},
      &status);
  EXPECT_EQ(status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

#ifdef CLICKORY_PROGRAM
// The command line of the built program; the Windows build's console twin runs through Wine.
int run_clickory(std::vector<std::string> args) {
#ifdef _WIN32
  args.insert(args.begin(), {"wine", CLICKORY_PROGRAM});
#else
  args.insert(args.begin(), CLICKORY_PROGRAM);
#endif
  int status = -1;
  clickory::testing::run_program(args, &status);
  return status;
}
#endif

// What a description the user typed leaves in a sidecar of its own.
std::string typed_member(const std::string& text) {
  return "{\"edited\": true, \"extracted_text\": \"" + text + "\"}";
}

class KeepingWork : public PreviewFixture {
 public:
  using PreviewFixture::captures;

 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    // Saves follow the typing quickly here; the tests wait for the file, never for the time.
    ScreenshotPreviewFrame::set_description_save_pause(std::chrono::milliseconds(30));
    shot("a.png", 1, 64, 48, 250);
    shot("b.png", 2, 64, 48, 120);
    shot("c.png", 3, 64, 48, 10);
  }
  void TearDown() override {
    ScreenshotPreviewFrame::set_description_save_pause({});
    ScreenshotPreviewFrame::set_editor_launcher(nullptr);
  }

 public:
  // Key presses with their text, one per character (QTest's own typing knows only ASCII).
  static void type(QTextEdit* box, const QString& text) {
    box->setFocus();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &release);
    }
  }
  bool sidecar_holds(const std::string& image, const std::string& json) {
    return QTest::qWaitFor([&] { return sidecar_as_python_reads_it(captures / image) == json; },
                           10000);
  }
};

// Return and Escape where they used to press a button the user never aimed at.
struct KeyCase {
  const char* name;
  // Sets the scene and presses the key; then `check` looks at what stayed.
  std::function<void(KeepingWork&, QtPreviewEditScreen&)> act;
  std::function<void(KeepingWork&, QtPreviewEditScreen&)> check;
};

class KeyPress : public KeepingWork, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPress, LosesNothing) {
  auto screen = open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  GetParam().act(*this, *screen);
  GetParam().check(*this, *screen);
}

// The editor, on the first shot, with Marker chosen and `value` typed into a box, then Return.
void return_in_editor_box(const fs::path& image, QSpinBox* (ImageEditorDialog::*box)() const) {
  ImageEditorDialog editor(QString::fromStdString(image.string()));
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  for (QAbstractButton* b : editor.drawing_mode_group()->buttons())
    if (b->toolTip().startsWith("Marker")) b->click();
  ASSERT_EQ(editor.canvas()->current_tool(), "marker");
  QSpinBox* spin = (editor.*box)();
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "5");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(editor.canvas()->current_tool(), "marker") << "Return pressed Pen";
  EXPECT_EQ(spin->value(), 5);
  EXPECT_TRUE(editor.isVisible());
  for (QPushButton* b : editor.findChildren<QPushButton*>())
    EXPECT_FALSE(b->isDefault()) << b->toolTip().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPress,
    ::testing::Values(
        KeyCase{"ReturnInWidth",
                [](KeepingWork&, QtPreviewEditScreen& s) {
                  return_in_editor_box(s.screenshot_frames[0]->screenshot_path,
                                       &ImageEditorDialog::width_spin);
                },
                [](KeepingWork&, QtPreviewEditScreen& s) { EXPECT_TRUE(s.isVisible()); }},
        KeyCase{"ReturnInTransparency",
                [](KeepingWork&, QtPreviewEditScreen& s) {
                  return_in_editor_box(s.screenshot_frames[0]->screenshot_path,
                                       &ImageEditorDialog::transparency_spin);
                },
                [](KeepingWork&, QtPreviewEditScreen& s) { EXPECT_TRUE(s.isVisible()); }},
        KeyCase{"ReturnOnAMark",
                [](KeepingWork&, QtPreviewEditScreen& s) {
                  clickory::testing::toggle(s.screenshot_frames[1]->mark_checkbox);
                  s.screenshot_frames[1]->mark_checkbox->setFocus();
                  QTest::keyClick(s.screenshot_frames[1]->mark_checkbox, Qt::Key_Return);
                },
                [](KeepingWork&, QtPreviewEditScreen& s) {
                  EXPECT_TRUE(s.isVisible());
                  EXPECT_FALSE(s.screenshot_frames[1]->is_marked) << "Return pressed Select All";
                  EXPECT_EQ(s.stats_label->text(), "Total: 3 screenshots | Marked: 2 | Edited: 0");
                  for (QPushButton* b : s.findChildren<QPushButton*>())
                    EXPECT_FALSE(b->isDefault());
                }},
        KeyCase{"EscapeInADescription",
                [](KeepingWork&, QtPreviewEditScreen& s) {
                  clickory::testing::toggle(s.screenshot_frames[2]->mark_checkbox);
                  KeepingWork::type(s.screenshot_frames[0]->description_edit, "Opened the menu");
                  KeepingWork::type(s.screenshot_frames[1]->description_edit, "Chose Save");
                  QTest::keyClick(s.screenshot_frames[1]->description_edit, Qt::Key_Escape);
                },
                [](KeepingWork& t, QtPreviewEditScreen& s) {
                  // As Cancel: closed with nothing to export, and every description on disk.
                  EXPECT_FALSE(s.isVisible());
                  EXPECT_EQ(s.result(), QDialog::Rejected);
                  EXPECT_TRUE(s.get_export_data().first.empty());
                  EXPECT_FALSE(s.get_export_data().second);
                  EXPECT_EQ(sidecar_as_python_reads_it(t.captures / "a.png"),
                            typed_member("Opened the menu"));
                  EXPECT_EQ(sidecar_as_python_reads_it(t.captures / "b.png"),
                            typed_member("Chose Save"));
                  EXPECT_FALSE(fs::exists(t.captures / "c.json"));
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepingWork, TypedDescriptionsReachTheSidecarAndComeBackOnReopening) {
  {
    auto screen = open();
    type(screen->screenshot_frames[1]->description_edit, QString::fromUtf8("Zürich: pressed OK"));
    // After the pause, without leaving the box and with the screen still open.
    EXPECT_TRUE(sidecar_holds("b.png", typed_member("Zürich: pressed OK")));
    EXPECT_FALSE(screen->screenshot_frames[1]->description_save_pending());
    ModalScript none({});
    click(button_with_text(screen.get(), "✖ Cancel"));
  }
  auto again = open();
  EXPECT_EQ(again->screenshot_frames[1]->get_data().text, "Zürich: pressed OK");
  EXPECT_EQ(again->screenshot_frames[0]->get_data().text, "");
  EXPECT_TRUE(again->screenshot_frames[1]->is_edited);
  EXPECT_FALSE(again->screenshot_frames[0]->is_edited);
  EXPECT_FALSE(fs::exists(captures / "a.json"));

#ifdef CLICKORY_PROGRAM
  // The report can be made again later from the command line, with what was typed.
  const fs::path report = tmp / "later.docx";
  ASSERT_EQ(run_clickory({"export", "report", captures.string(), "-o", report.string()}), 0);
  std::vector<std::string> paragraphs;
  const nlohmann::json document = clickory::testing::read_docx(report);
  for (const auto& p : document["paragraphs"]) paragraphs.push_back(p["text"]);
  EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), "Zürich: pressed OK"), paragraphs.end())
      << ::testing::PrintToString(paragraphs);
#endif
}

// What the report says of the edits, as python-docx reads it: the information paragraph's
// count and the shots whose description carries the edited note.
struct ReportEdits {
  std::string count;
  std::vector<std::string> noted;  // descriptions after an "✓ Edited by user" label
};

ReportEdits edits_in_report(const fs::path& report) {
  const nlohmann::json document = clickory::testing::read_docx(report);
  ReportEdits out;
  bool noted = false;
  for (const auto& p : document["paragraphs"]) {
    const std::string text = p["text"];
    if (auto at = text.find("Edited Descriptions: "); at != std::string::npos)
      out.count = text.substr(at, text.find('\n', at) - at);
    if (noted) out.noted.push_back(text);
    noted = text == "Description: ✓ Edited by user";
  }
  return out;
}

// Typed text and a saved annotation stay edited through reopenings that change nothing; a
// caption Clickory wrote never counts.
TEST_F(KeepingWork, EditsAreRememberedAcrossReopeningsAndReachTheReport) {
  util::write_sidecar_text(captures / "a.png", "Clicked 'OK' in Settings");  // as capture writes it
  ScreenshotPreviewFrame::set_editor_launcher([](const QString& path, QWidget*) {
    clickory::testing::write_solid_png(path.toStdString(), 64, 48, 0, 0, 255);
    return EditorOutcome{QDialog::Accepted, true};
  });
  {
    auto screen = open();
    type(screen->screenshot_frames[1]->description_edit, "Chose Save");
    click(button_with_text(screen->screenshot_frames[2], "✏️ Edit Image"));
    EXPECT_EQ(screen->stats_label->text(), "Total: 3 screenshots | Marked: 3 | Edited: 2");
    ModalScript none({});
    click(button_with_text(screen.get(), "✖ Cancel"));
  }
  EXPECT_EQ(sidecar_as_python_reads_it(captures / "a.png"),
            R"({"extracted_text": "Clicked 'OK' in Settings"})");
  EXPECT_EQ(sidecar_as_python_reads_it(captures / "b.png"), typed_member("Chose Save"));
  EXPECT_EQ(sidecar_as_python_reads_it(captures / "c.png"), R"({"edited": true})");
  for (int reopening = 1; reopening <= 2; ++reopening) {
    SCOPED_TRACE("reopening " + std::to_string(reopening));
    auto screen = open();
    std::vector<bool> edited;
    for (auto* card : screen->screenshot_frames) edited.push_back(card->is_edited);
    EXPECT_EQ(edited, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(screen->screenshot_frames[0]->status_label->text(), "Not edited");
    EXPECT_EQ(screen->screenshot_frames[1]->status_label->text(), "✓ Edited | ✓ Marked for export");
    EXPECT_EQ(screen->stats_label->text(), "Total: 3 screenshots | Marked: 3 | Edited: 2");
    ModalScript none({});
    if (reopening == 1) {
      click(button_with_text(screen.get(), "✖ Cancel"));
      continue;
    }
    click(button_with_text(screen.get(), "📄 Export All"));
    const fs::path report =
        util::export_with_descriptions(screen->export_data, (tmp / "reports").string(), "review");
    ReportEdits seen = edits_in_report(report);
    EXPECT_EQ(seen.count, "Edited Descriptions: 2");
    EXPECT_EQ(seen.noted, (std::vector<std::string>{"Chose Save"}));
  }
#ifdef CLICKORY_PROGRAM
  // A report made later from the command line counts the same.
  const fs::path later = tmp / "later.docx";
  ASSERT_EQ(run_clickory({"export", "report", captures.string(), "-o", later.string()}), 0);
  EXPECT_EQ(edits_in_report(later).count, "Edited Descriptions: 2");
#endif
}

// An "edited" that is neither true nor false: one clear line, the card starts unedited, and
// the sidecar is left as it was until the user edits the description.
TEST_F(KeepingWork, AWrongTypedEditedMarkIsSaidAndLeftAlone) {
  const std::string odd = R"({"edited": "yes", "extracted_text": "Opened the menu"})";
  clickory::testing::write_bytes(captures / "a.json", odd);
  {
    auto screen = open();
    EXPECT_FALSE(screen->screenshot_frames[0]->is_edited);
    EXPECT_EQ(screen->screenshot_frames[0]->get_data().text, "Opened the menu");
    EXPECT_EQ(console.lines_starting(
                  "[WARN] The sidecar of a.png has an \"edited\" that is neither true nor false; "
                  "its description counts as not edited"),
              std::vector<std::string>{
                  "[WARN] The sidecar of a.png has an \"edited\" that is neither true nor false; "
                  "its description counts as not edited"});
    ModalScript none({});
    click(button_with_text(screen.get(), "✖ Cancel"));
  }
  EXPECT_EQ(clickory::testing::read_bytes(captures / "a.json"), odd);
  auto screen = open();
  screen->screenshot_frames[0]->description_edit->moveCursor(QTextCursor::End);
  type(screen->screenshot_frames[0]->description_edit, " again");
  EXPECT_TRUE(sidecar_holds("a.png", typed_member("Opened the menu again")));
}

// The edit is kept in the card and the export when its mark cannot be written.
TEST_F(KeepingWork, AnAnnotationWhoseMarkCannotBeSavedStaysEditedInTheExport) {
  ScreenshotPreviewFrame::set_editor_launcher([](const QString& path, QWidget*) {
    clickory::testing::write_solid_png(path.toStdString(), 64, 48, 0, 0, 255);
    return EditorOutcome{QDialog::Accepted, true};
  });
  auto screen = open();
  fs::create_directories(captures / "a.json" / "inside");
  click(button_with_text(screen->screenshot_frames[0], "✏️ Edit Image"));
  EXPECT_TRUE(screen->screenshot_frames[0]->is_edited);
  EXPECT_EQ(
      console.lines_starting("[PREVIEW ERROR] Could not save the description of a.png: ").size(),
      1u);
  ModalScript none({});
  click(button_with_text(screen.get(), "📄 Export All"));
  ASSERT_EQ(screen->export_data.size(), 3u);
  EXPECT_TRUE(screen->export_data[0].edited);
}

TEST_F(KeepingWork, LeavingTheBoxSavesAtOnce) {
  ScreenshotPreviewFrame::set_description_save_pause(std::chrono::hours(1));
  auto screen = open();
  type(screen->screenshot_frames[0]->description_edit, "first step");
  EXPECT_TRUE(screen->screenshot_frames[0]->description_save_pending());
  EXPECT_FALSE(fs::exists(captures / "a.json"));
  screen->screenshot_frames[2]->description_edit->setFocus();
  EXPECT_TRUE(sidecar_holds("a.png", typed_member("first step")));
}

TEST_F(KeepingWork, ASidecarKeepsTheMembersOfOtherToolsAndAnEmptiedDescriptionStaysEdited) {
  clickory::testing::write_bytes(
      captures / "a.json",
      R"({"source": "ocr", "extracted_text": "Settings", "boxes": [[1, 2], [3, 4]]})");
  clickory::testing::write_bytes(captures / "b.json", R"({"extracted_text": "only ours"})");
  auto screen = open();
  QTextEdit* a = screen->screenshot_frames[0]->description_edit;
  EXPECT_EQ(a->toPlainText(), "Settings");
  a->moveCursor(QTextCursor::End);
  type(a, " window");
  EXPECT_TRUE(sidecar_holds(
      "a.png",
      R"({"boxes": [[1, 2], [3, 4]], "edited": true, "extracted_text": "Settings window", "source": "ocr"})"));
  a->clear();
  EXPECT_TRUE(
      sidecar_holds("a.png", R"({"boxes": [[1, 2], [3, 4]], "edited": true, "source": "ocr"})"));
  // Emptied by the user: no description left, but the edit is remembered.
  screen->screenshot_frames[1]->description_edit->clear();
  EXPECT_TRUE(sidecar_holds("b.png", R"({"edited": true})"));
}

struct UnwritableCase {
  const char* name;
  std::function<void(const fs::path& captures)> spoil;
};

class Unwritable : public KeepingWork, public ::testing::WithParamInterface<UnwritableCase> {};

// One clear line, the text stays in the card and goes into the export.
TEST_P(Unwritable, SaysSoOnceAndKeepsTheText) {
  auto screen = open();
  GetParam().spoil(captures);
  ScreenshotPreviewFrame* card = screen->screenshot_frames[0];
  type(card->description_edit, "kept");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card->description_save_pending(); }, 10000));
  type(card->description_edit, " here");
  screen->screenshot_frames[1]->description_edit->setFocus();
  std::vector<std::string> errors;
  for (const std::string& line : console.lines())
    if (line.starts_with("[PREVIEW ERROR]")) errors.push_back(line);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("[PREVIEW ERROR] Could not save the description of a.png: "))
      << errors[0];
  EXPECT_EQ(card->description_edit->toPlainText(), "kept here");
  EXPECT_TRUE(card->is_edited);
  ModalScript none({});
  click(button_with_text(screen.get(), "📄 Export All"));
  ASSERT_EQ(screen->export_data.size(), 3u);
  EXPECT_EQ(screen->export_data[0].text, "kept here");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Unwritable,
    ::testing::Values(UnwritableCase{"FolderGone",
                                     [](const fs::path& captures) {
                                       fs::rename(captures, captures.parent_path() / "moved");
                                     }},
                      UnwritableCase{"FolderInTheSidecarsPlace",
                                     [](const fs::path& captures) {
                                       fs::create_directories(captures / "a.json" / "inside");
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// An annotated shot keeps its place: in the reopened screen and, through its file time, in
// every export that orders by it.
TEST_F(KeepingWork, ReopeningAfterAnAnnotationKeepsTheOrder) {
  const auto taken = fs::last_write_time(captures / "a.png");
  ScreenshotPreviewFrame::set_editor_launcher([](const QString& path, QWidget* parent) {
    ImageEditorDialog editor(path, parent);
    for (QAbstractButton* b : editor.shape_tool_group()->buttons())
      if (b->toolTip() == "Rectangle") b->click();
    QTest::mousePress(editor.canvas(), Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(editor.canvas(), Qt::LeftButton, {}, {40, 30});
    EXPECT_TRUE(editor.canvas()->save(path));
    return EditorOutcome{QDialog::Accepted, true};
  });
  {
    auto screen = open();
    const std::string before = clickory::testing::read_bytes(captures / "a.png");
    click(button_with_text(screen->screenshot_frames[0], "✏️ Edit Image"));
    ASSERT_TRUE(screen->screenshot_frames[0]->is_edited);
    ASSERT_NE(clickory::testing::read_bytes(captures / "a.png"), before)
        << "the annotation was saved";
  }
  EXPECT_EQ(fs::last_write_time(captures / "a.png"), taken);
  EXPECT_EQ(names(*open()), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

}  // namespace
}  // namespace clickory::modern
