// The editor's keys and its zoom: what each key does, where a press lands at 25 %, 100 % and
// 400 %, and zooming about the pointer within the limits.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtTest/QTest>
#include <functional>

#include "editor_fixture.h"
#include "modern/gui/qt_image_editor_zoom.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

// The editor shown and active, so that its shortcuts answer as they do for the user.
class ShownEditor : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    show_active_editor();
  }

 public:
  ImageEditorCanvas* the_canvas() const { return canvas(); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(editor.get(), Qt::Key(key), modifiers);
  }
  void rectangles(int count) {
    choose("Rectangle");
    for (int i = 0; i < count; ++i) drag(canvas(), {{10 + 20 * i, 10}, {25 + 20 * i, 30}});
  }
  std::size_t shape_count() const { return canvas()->shapes().size(); }

 protected:
};

struct KeyCase {
  const char* name;
  std::function<void(ShownEditor&)> before;
  int key;
  Qt::KeyboardModifiers modifiers;
  std::size_t shapes_after;
  bool still_open = true;
};

class Key : public ShownEditor, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Key, DoesWhatItSays) {
  const KeyCase& c = GetParam();
  c.before(*this);
  key(c.key, c.modifiers);
  EXPECT_EQ(shape_count(), c.shapes_after);
  EXPECT_EQ(editor->isVisible(), c.still_open);
  if (!c.still_open) EXPECT_EQ(editor->result(), QDialog::Rejected);
}

void two_rectangles(ShownEditor& t) { t.rectangles(2); }
void undone_once(ShownEditor& t) {
  t.rectangles(2);
  t.key(Qt::Key_Z, Qt::ControlModifier);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Key,
    ::testing::Values(KeyCase{"ctrl_z_undoes_the_newest", two_rectangles, Qt::Key_Z,
                              Qt::ControlModifier, 1},
                      KeyCase{"ctrl_z_with_nothing_does_nothing", [](ShownEditor&) {}, Qt::Key_Z,
                              Qt::ControlModifier, 0},
                      KeyCase{"ctrl_shift_z_redoes", undone_once, Qt::Key_Z,
                              Qt::ControlModifier | Qt::ShiftModifier, 2},
                      KeyCase{"ctrl_y_redoes", undone_once, Qt::Key_Y, Qt::ControlModifier, 2},
                      KeyCase{"redo_ends_with_a_new_shape",
                              [](ShownEditor& t) {
                                undone_once(t);
                                t.rectangles(1);
                              },
                              Qt::Key_Y, Qt::ControlModifier, 2},
                      KeyCase{"delete_removes_the_picked_shape",
                              [](ShownEditor& t) {
                                t.rectangles(3);
                                t.key(Qt::Key_V);
                                click_at(t.the_canvas(), {30, 20});  // the second one
                              },
                              Qt::Key_Delete, Qt::NoModifier, 2},
                      KeyCase{"delete_without_a_pick_does_nothing", two_rectangles, Qt::Key_Delete,
                              Qt::NoModifier, 2},
                      KeyCase{"escape_ends_a_drag_without_its_shape",
                              [](ShownEditor& t) {
                                t.key(Qt::Key_R);
                                QTest::mousePress(t.the_canvas(), Qt::LeftButton, {}, {20, 20});
                                QTest::mouseMove(t.the_canvas(), {80, 60});
                              },
                              Qt::Key_Escape, Qt::NoModifier, 0},
                      KeyCase{"escape_with_nothing_under_way_closes", two_rectangles,
                              Qt::Key_Escape, Qt::NoModifier, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// After Escape mid-drag the release adds nothing, and a moved shape goes back where it was.
TEST_F(ShownEditor, EscapeLeavesNothingOfTheGestureBehind) {
  rectangles(1);
  key(Qt::Key_Escape, Qt::NoModifier);  // nothing under way: closes
  editor = std::make_unique<ImageEditorDialog>(shot());
  editor->show();
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  rectangles(1);
  const QImage drawn = canvas()->pixmap().copy();
  key(Qt::Key_V);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {15, 15});
  QTest::mouseMove(canvas(), {90, 90});
  key(Qt::Key_Escape);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {90, 90});
  EXPECT_EQ(canvas()->shapes()[0].rect, QRect(QPoint(10, 10), QPoint(25, 30)));
  EXPECT_EQ(canvas()->pixmap(), drawn);
  key(Qt::Key_F);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 100});
  QTest::mouseMove(canvas(), {120, 100});
  key(Qt::Key_Escape);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {120, 100});
  EXPECT_EQ(shape_count(), 1u);
  EXPECT_EQ(canvas()->pixmap(), drawn);  // the live stroke is gone too
  EXPECT_TRUE(editor->isVisible());
}

TEST_F(ShownEditor, EachToolHasItsKey) {
  const std::vector<std::pair<int, QString>> keys = {
      {Qt::Key_L, "line"}, {Qt::Key_R, "rectangle"}, {Qt::Key_O, "circle"}, {Qt::Key_A, "arrow"},
      {Qt::Key_T, "text"}, {Qt::Key_V, "move"},      {Qt::Key_B, "redact"}, {Qt::Key_X, "pixelate"},
      {Qt::Key_C, "crop"}, {Qt::Key_S, "step"},      {Qt::Key_F, "pen"},    {Qt::Key_M, "marker"},
      {Qt::Key_P, "pen"}};
  for (const auto& [k, tool] : keys) {
    key(k);
    EXPECT_EQ(canvas()->current_tool(), tool) << QKeySequence(k).toString().toStdString();
  }
  EXPECT_EQ(editor->shape_tool_group()->checkedButton()->accessibleName(), "Freehand");
  EXPECT_EQ(editor->drawing_mode_group()->checkedButton()->accessibleName(), "Pen");
}

TEST_F(ShownEditor, ZoomKeysStepFitAndReturnWithinTheLimits) {
  key(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 1.25);
  EXPECT_EQ(editor->zoom_label()->text(), "125 %");
  for (int i = 0; i < 30; ++i) key(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 8.0);
  EXPECT_EQ(canvas()->size(), QSize(1600, 1200));
  EXPECT_EQ(editor->zoom_label()->text(), "800 %");
  for (int i = 0; i < 30; ++i) key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 0.1);
  EXPECT_EQ(canvas()->size(), QSize(20, 15));
  key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 1.0);
  key(Qt::Key_0, Qt::ControlModifier);  // fits: the 200 x 150 picture grows into the view
  auto* scroll = editor->findChild<QScrollArea*>();
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  const QSize room = scroll->maximumViewportSize() - QSize(bar, bar);
  EXPECT_GT(canvas()->zoom(), 1.0);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), fitting_zoom({200, 150}, room));
  EXPECT_TRUE(canvas()->width() <= room.width() && canvas()->height() <= room.height());
}

// Ctrl+wheel zooms about the pointer: the picture pixel under it stays under it.
TEST_F(ShownEditor, CtrlWheelZoomsAboutThePointer) {
  write_image(dir / "big.png", {1600, 1200});
  editor = std::make_unique<ImageEditorDialog>(QString::fromStdString((dir / "big.png").string()));
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  auto* scroll = editor->findChild<QScrollArea*>();
  QWidget* viewport = scroll->viewport();
  for (const QPoint anchor : {QPoint(300, 200), QPoint(50, 400)}) {
    const QPoint before = canvas()->to_picture(QPointF(anchor - canvas()->pos()));
    QWheelEvent wheel(QPointF(anchor), QPointF(viewport->mapToGlobal(anchor)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    const QPoint after = canvas()->to_picture(QPointF(anchor - canvas()->pos()));
    EXPECT_LE((after - before).manhattanLength(), 1) << anchor.x() << "," << anchor.y();
  }
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 1.5);
  // without Ctrl the wheel scrolls as ever
  const int scrolled = scroll->verticalScrollBar()->value();
  QWheelEvent plain(QPointF(100, 100), QPointF(viewport->mapToGlobal(QPoint(100, 100))), {},
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &plain);
  EXPECT_DOUBLE_EQ(canvas()->zoom(), 1.5);
  EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled);
}

struct PressCase {
  const char* name;
  double zoom;
  QPoint canvas_point, picture_point;
};

class PressAtZoom : public EditorTest, public ::testing::WithParamInterface<PressCase> {};

// A press lands on the picture pixel under the pointer; moves go by picture pixels; the saved
// file has the picture's own size.
TEST_P(PressAtZoom, LandsOnThePixelUnderThePointer) {
  const PressCase& c = GetParam();
  editor->zoom()->zoom_to(c.zoom, QPoint(0, 0));
  EXPECT_EQ(canvas()->size(), QSize(int(std::ceil(200 * c.zoom)), int(std::ceil(150 * c.zoom))));
  choose("Step marker");
  click_at(canvas(), c.canvas_point);
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].pos, c.picture_point);
  choose("Move");
  const QPoint step(int(std::lround(12 * c.zoom)), int(std::lround(8 * c.zoom)));
  drag(canvas(), {c.canvas_point, c.canvas_point + step});
  EXPECT_EQ(canvas()->shapes()[0].pos, c.picture_point + QPoint(12, 8));
  ASSERT_TRUE(save());
  const PillowView view =
      read_with_pillow(shot_path(), {c.picture_point + QPoint(12, 8) + QPoint(0, 14)});
  EXPECT_EQ(view.width, 200);
  EXPECT_EQ(view.height, 150);
  ASSERT_EQ(view.pixels.size(), 1u);
  EXPECT_TRUE(near(view.pixels[0], RED));
}

INSTANTIATE_TEST_SUITE_P(Zooms, PressAtZoom,
                         ::testing::Values(PressCase{"at_25_percent", 0.25, {10, 7}, {40, 28}},
                                           PressCase{"at_100_percent", 1.0, {57, 33}, {57, 33}},
                                           PressCase{"at_400_percent", 4.0, {403, 121}, {100, 30}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomSteps, StayWithinTheLimits) {
  EXPECT_DOUBLE_EQ(stepped_zoom(8.0, 1), 8.0);
  EXPECT_DOUBLE_EQ(stepped_zoom(0.1, -1), 0.1);
  EXPECT_DOUBLE_EQ(stepped_zoom(1.0, 1), 1.25);
  EXPECT_DOUBLE_EQ(stepped_zoom(1.1, -1), 1.0);  // off the steps: the next one down
  EXPECT_DOUBLE_EQ(stepped_zoom(50.0, -100), 0.1);
  EXPECT_DOUBLE_EQ(fitting_zoom({16000, 16000}, {1180, 600}), 0.1);
  EXPECT_DOUBLE_EQ(fitting_zoom({10, 10}, {1180, 600}), 8.0);
  EXPECT_DOUBLE_EQ(fitting_zoom({0, 10}, {1180, 600}), 1.0);
  EXPECT_EQ(zoom_text(1.0 / 3), "33 %");
}

}  // namespace
}  // namespace clickory::modern::testing
