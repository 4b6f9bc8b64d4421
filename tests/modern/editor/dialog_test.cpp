#include <unistd.h>

#include <QButtonGroup>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QtTest/QTest>

#include "editor_fixture.h"
#include "platform/file_times.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

const QString SAVE = "\U0001F4BE Save Changes", CANCEL = "\u2716 Cancel";

// Clicks a button of the running editor once exec() has shown it.
void click_when_open(const QString& button) {
  answer_modal([button](QWidget* modal, ModalSeen&) {
    auto* editor = qobject_cast<ImageEditorDialog*>(modal);
    if (!editor) return false;
    QMetaObject::invokeMethod(find_button(editor, button), "click", Qt::QueuedConnection);
    return true;
  });
}

TEST_F(EditorTest, WindowAndToolbarAreAsDesigned) {
  EXPECT_EQ(editor->windowTitle(), "Edit Screenshot - shot.png");
  EXPECT_EQ(editor->minimumSize(), QSize(900, 700));
  EXPECT_EQ(editor->size(), QSize(1200, 800));
  EXPECT_TRUE(editor->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(editor->windowFlags() & Qt::WindowMinimizeButtonHint);
  // Each tool's tip names its key, and its accessible name says the tool in words where the
  // button shows a symbol.
  QStringList tips, names;
  for (QButtonGroup* group : {editor->drawing_mode_group(), editor->shape_tool_group()})
    for (QAbstractButton* b : group->buttons()) {
      tips << b->toolTip();
      names << b->accessibleName();
    }
  EXPECT_EQ(tips,
            QStringList({"Pen - Draw freehand (P)", "Marker - Transparent highlighter (M)",
                         "Freehand - Draw with pen/marker (F)", "Line (L)", "Rectangle (R)",
                         "Circle (O)", "Arrow (A)", "Text (T)", "Move - Click and drag shapes (V)",
                         "Redact - Cover an area with an opaque box (B)",
                         "Pixelate - Turn an area into coarse blocks (X)",
                         "Crop - Choose the area to keep, then press Return (C)",
                         "Step marker - Click to place the next number (S)"}));
  EXPECT_EQ(names, QStringList({"Pen", "Marker", "Freehand", "Line", "Rectangle", "Circle", "Arrow",
                                "Text", "Move", "Redact", "Pixelate", "Crop", "Step marker"}));
  EXPECT_EQ(editor->drawing_mode_group()->checkedButton()->text(), "\u270E");
  EXPECT_EQ(editor->shape_tool_group()->checkedButton()->text(), "\u270D");
  EXPECT_TRUE(editor->shape_tool_group()->exclusive());
  EXPECT_EQ(find_button(editor.get(), "Rectangle")->font().pointSize(), 16);
  EXPECT_EQ(find_button(editor.get(), "Text")->font().family(), "Segoe UI");
  EXPECT_EQ(editor->color_btn()->styleSheet(),
            "background-color: rgb(255, 0, 0); border: 2px solid #000;");
  EXPECT_EQ(editor->color_btn()->size(), QSize(40, 30));
  EXPECT_EQ(find_button(editor.get(), "Yellow")->styleSheet(),
            "background-color: rgb(255, 255, 0); border: 1px solid #999;");
  EXPECT_EQ(editor->width_spin()->minimum(), 1);
  EXPECT_EQ(editor->width_spin()->maximum(), 20);
  EXPECT_EQ(editor->transparency_spin()->minimum(), 0);
  EXPECT_EQ(editor->transparency_spin()->maximum(), 10);
  EXPECT_EQ(editor->transparency_spin()->toolTip(), "0=invisible, 10=opaque");
  auto* scroll = editor->findChild<QScrollArea*>();
  EXPECT_EQ(scroll->styleSheet(), "QScrollArea { border: none; background-color: #2b2b2b; }");
  EXPECT_EQ(canvas()->size(), QSize(200, 150));
  EXPECT_NE(find_button(editor.get(), "\u2715 Clear All"), nullptr);
  EXPECT_EQ(find_button(editor.get(), SAVE)->minimumSize(), QSize(150, 40));
}

TEST_F(EditorTest, MarkerSetsModeThenWidthThreeAndPenKeepsTheWidth) {
  editor->width_spin()->setValue(12);
  EXPECT_EQ(canvas()->pen_width(), 12);
  choose("Marker - Transparent highlighter");
  EXPECT_EQ(canvas()->current_tool(), "marker");
  EXPECT_EQ(canvas()->pen_width(), 3);
  EXPECT_EQ(editor->width_spin()->value(), 3);
  choose("Pen - Draw freehand");
  EXPECT_EQ(canvas()->current_tool(), "pen");
  EXPECT_EQ(canvas()->pen_width(), 3);
  // with a shape tool chosen, Marker changes only the drawing mode
  choose("Line");
  choose("Marker - Transparent highlighter");
  EXPECT_EQ(canvas()->current_tool(), "line");
  drag(canvas(), {{10, 10}, {60, 10}});
  EXPECT_EQ(canvas()->shapes().back().type, ShapeType::line);
}

struct MarkerCase {
  int level;
  QColor mid;  // red at level/10*255 alpha over white
};

class MarkerLevel : public EditorTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerLevel, TintsByItsLevelAndDarkensTheJoints) {
  choose("Marker - Transparent highlighter");
  editor->transparency_spin()->setValue(GetParam().level);
  drag(canvas(), {{20, 50}, {100, 50}, {180, 50}});
  ASSERT_TRUE(save());
  const PillowView view = read_with_pillow(shot_path(), {{60, 50}, {100, 50}, {60, 100}});
  EXPECT_TRUE(near(view.pixels[0], GetParam().mid, 3))
      << view.pixels[0][0] << " " << view.pixels[0][1] << " " << view.pixels[0][2];
  if (GetParam().level > 0 && GetParam().level < 10)
    EXPECT_LT(view.pixels[1][1], view.pixels[0][1] - 10) << "joint covered twice";
  EXPECT_TRUE(near(view.pixels[2], WHITE, 0));
}

INSTANTIATE_TEST_SUITE_P(Levels, MarkerLevel,
                         ::testing::Values(MarkerCase{0, WHITE},
                                           MarkerCase{3, QColor(255, 179, 179)},
                                           MarkerCase{7, QColor(255, 77, 77)},
                                           MarkerCase{10, RED}));

TEST_F(EditorTest, InvisibleMarkerStrokeCanStillBeMovedAndUndone) {
  choose("Marker - Transparent highlighter");
  editor->transparency_spin()->setValue(0);
  drag(canvas(), {{20, 50}, {100, 50}});
  EXPECT_EQ(canvas()->pixmap().pixelColor(60, 50), WHITE);
  choose("Move - Click and drag shapes");
  drag(canvas(), {{60, 55}, {60, 75}});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].points.front(), QPoint(20, 70));
  find_button(editor.get(), "\u21B6 Undo")->click();
  EXPECT_TRUE(canvas()->shapes().empty());
}

struct ClearCase {
  const char* name;
  int answer;  // QMessageBox::StandardButton, 0 closes the box
  bool cleared;
};

class ClearAll : public EditorTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearAll, AsksAndClearsOnlyOnYes) {
  choose("Rectangle");
  drag(canvas(), {{20, 20}, {80, 80}});
  drag(canvas(), {{100, 20}, {180, 80}});
  auto seen = answer_message_box(GetParam().answer);
  find_button(editor.get(), "\u2715 Clear All")->click();
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Clear All Annotations");
  EXPECT_EQ(seen->text, "Are you sure you want to clear all annotations?");
  EXPECT_EQ(canvas()->shapes().size(), GetParam().cleared ? 0u : 2u);
  find_button(editor.get(), "\u21B6 Undo")->click();
  EXPECT_EQ(canvas()->shapes().size(), GetParam().cleared ? 0u : 1u);
  EXPECT_EQ(canvas()->pixmap().pixelColor(20, 50), GetParam().cleared ? WHITE : RED);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClearAll,
                         ::testing::Values(ClearCase{"yes", QMessageBox::Yes, true},
                                           ClearCase{"no", QMessageBox::No, false},
                                           ClearCase{"closed", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, ColorDialogStartsFromThePenColourAndCancelKeepsIt) {
  auto seen = answer_color_dialog(QColor(0, 128, 64), false);
  editor->color_btn()->click();
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Choose Drawing Color");
  EXPECT_EQ(seen->text, "#ff0000");
  EXPECT_EQ(canvas()->pen_color(), RED);
  EXPECT_EQ(editor->color_btn()->styleSheet(),
            "background-color: rgb(255, 0, 0); border: 2px solid #000;");
  answer_color_dialog(QColor(0, 128, 64));
  editor->color_btn()->click();
  EXPECT_EQ(canvas()->pen_color(), QColor(0, 128, 64));
  EXPECT_EQ(editor->color_btn()->styleSheet(),
            "background-color: rgb(0, 128, 64); border: 2px solid #000;");
}

TEST_F(EditorTest, SaveWithoutAnnotationsRewritesTheFileAndAccepts) {
  fs::last_write_time(shot_path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto before = fs::last_write_time(shot_path());
  fs::permissions(shot_path(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Windows keeps only the read-only attribute of such a mode.
  const auto mode = fs::status(shot_path()).permissions();
  const std::optional<double> created = platform::file_creation_time(shot_path());
  ASSERT_TRUE(created);
  click_when_open(SAVE);
  auto seen = answer_message_box(QMessageBox::Ok);
  EXPECT_EQ(editor->exec(), QDialog::Accepted);
  EXPECT_TRUE(seen->answered);
  EXPECT_EQ(seen->text, "Screenshot annotations saved successfully!");
  EXPECT_TRUE(editor->edited);
  // A new file took the old one's place, with the time the shot was taken at, so every
  // list ordered by that time keeps its order.
#ifndef _WIN32
  // (Windows gives a file made under a name just freed that name's creation time.)
  EXPECT_GT(platform::file_creation_time(shot_path()).value_or(0), *created);
#endif
  EXPECT_EQ(fs::last_write_time(shot_path()), before);
  EXPECT_EQ(fs::status(shot_path()).permissions(), mode) << "the replacement keeps the mode";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  const PillowView view = read_with_pillow(shot_path(), {{5, 5}});
  EXPECT_EQ(view.mode, "RGB");
  EXPECT_TRUE(near(view.pixels[0], WHITE, 0));
}

TEST_F(EditorTest, CancelAndEscapeDiscardTheDrawingWithoutAQuestion) {
  const std::string before = read_bytes(shot_path());
  drag(canvas(), {{10, 10}, {100, 100}});
  click_when_open(CANCEL);
  EXPECT_EQ(editor->exec(), QDialog::Rejected);
  EXPECT_FALSE(editor->edited);
  answer_modal([](QWidget* modal, ModalSeen&) {
    if (!qobject_cast<ImageEditorDialog*>(modal)) return false;
    QTest::keyClick(modal, Qt::Key_Escape);
    return true;
  });
  EXPECT_EQ(editor->exec(), QDialog::Rejected);
  EXPECT_EQ(read_bytes(shot_path()), before);
  // a new run shows the file as it was, with nothing to select
  ImageEditorDialog again(shot());
  EXPECT_TRUE(again.canvas()->shapes().empty());
  EXPECT_EQ(again.canvas()->pixmap().pixelColor(50, 50), WHITE);
}

struct FormatCase {
  const char* extension;
  const char* pillow_format;
};

class SavedFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SavedFormat, FollowsTheExtension) {
  clickory::testing::TempDir dir;
  const fs::path path = dir / (std::string("shot.") + GetParam().extension);
  write_image(path, {160, 120});
  ImageEditorDialog editor(QString::fromStdString(path.string()));
  editor.width_spin()->setValue(10);
  drag(editor.canvas(), {{10, 60}, {150, 60}});
  auto seen = answer_message_box(QMessageBox::Ok);
  find_button(&editor, SAVE)->click();
  EXPECT_EQ(seen->title, "Success");
  const PillowView view = read_with_pillow(path, {{80, 60}, {80, 20}});
  EXPECT_EQ(view.format, GetParam().pillow_format);
  EXPECT_EQ(view.width, 160);
  EXPECT_TRUE(near(view.pixels[0], RED, 40));
  EXPECT_TRUE(near(view.pixels[1], WHITE, 20));
  EXPECT_EQ(fs::directory_iterator(dir.path())->path(), path) << "nothing else left behind";
}

INSTANTIATE_TEST_SUITE_P(Formats, SavedFormat,
                         ::testing::Values(FormatCase{"jpg", "JPEG"}, FormatCase{"jpeg", "JPEG"},
#ifndef _WIN32  // the Windows build's Qt has no WebP codec
                                           FormatCase{"webp", "WEBP"},
#endif
                                           FormatCase{"PNG", "PNG"}),
                         [](const auto& info) { return std::string(info.param.extension); });

}  // namespace
}  // namespace clickory::modern::testing
