// Gestures that end some other way than by their own release: Undo or Clear All pressed from
// the keyboard mid-drag, or a release that went to a modal box. Run under AddressSanitizer,
// the drag-then-undo cases read a freed shape if the drag goes on.
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QtTest/QTest>

#include "editor_fixture.h"

namespace clickory::modern::testing {
namespace {


// A pointer move with no button held, as after a release the canvas never saw.
void hover(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

struct Interruption {
  const char* name;
  // Ends the drag from outside the canvas, as the keyboard on a focused button does.
  std::function<void(ImageEditorDialog*)> interrupt;
  std::size_t shapes_left;
};

class DragThen : public EditorTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(DragThen, TheDragEndsAndLaterMovesChangeNothing) {
  choose("Line");
  drag(canvas(), {{10, 140}, {60, 140}});
  choose("Freehand - Draw with pen/marker");
  drag(canvas(), {{20, 20}, {60, 20}, {100, 20}});  // the newest shape: a stroke
  choose("Move - Click and drag shapes");
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {60, 20});
  QTest::mouseMove(canvas(), {60, 40});
  GetParam().interrupt(editor.get());
  ASSERT_EQ(canvas()->shapes().size(), GetParam().shapes_left);

  QTest::mouseMove(canvas(), {60, 80});  // button still down: the shape that was dragged is gone
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {60, 80});
  EXPECT_EQ(canvas()->shapes().size(), GetParam().shapes_left);
  if (GetParam().shapes_left == 1) {
    EXPECT_EQ(canvas()->shapes()[0].start, QPoint(10, 140));
  }
  const QImage after = canvas()->pixmap().copy();
  canvas()->redraw();
  EXPECT_EQ(after, canvas()->pixmap()) << "the screen shows what the shapes give";
  EXPECT_EQ(after.pixelColor(60, 80), WHITE);
  EXPECT_EQ(after.pixelColor(60, 20), WHITE);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, DragThen,
    ::testing::Values(
        Interruption{"undo", [](ImageEditorDialog* e) { find_button(e, "\u21B6 Undo")->click(); }, 1},
        Interruption{"clear",
                     [](ImageEditorDialog* e) {
                       auto seen = answer_message_box(QMessageBox::Yes);
                       find_button(e, "\u2715 Clear All")->click();
                       EXPECT_TRUE(seen->answered);
                     },
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, UndoMidStrokeDropsTheStrokeUnderWay) {
  choose("Line");
  drag(canvas(), {{10, 140}, {60, 140}});
  choose("Freehand - Draw with pen/marker");
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 20});
  QTest::mouseMove(canvas(), {100, 20});
  find_button(editor.get(), "\u21B6 Undo")->click();
  QTest::mouseMove(canvas(), {100, 60});
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {100, 60});
  EXPECT_TRUE(canvas()->shapes().empty());
  EXPECT_EQ(canvas()->pixmap().pixelColor(60, 20), WHITE);
  EXPECT_EQ(canvas()->pixmap().pixelColor(100, 40), WHITE);
}

struct LostRelease {
  const char* name;
  const char* tool;
};

class ReleaseLost : public EditorTest, public ::testing::WithParamInterface<LostRelease> {};

// The button came up over a modal box: the first move without it ends the gesture where the
// pointer last was, and hovering afterwards neither draws nor moves anything.
TEST_P(ReleaseLost, HoveringAfterwardsDrawsAndMovesNothing) {
  choose("Rectangle");
  drag(canvas(), {{20, 20}, {60, 60}});
  choose(GetParam().tool);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {40, 40});
  QTest::mouseMove(canvas(), {80, 80});
  hover(canvas(), {120, 100});
  const std::vector<modern::Shape> ended = canvas()->shapes();
  const QImage shown = canvas()->pixmap().copy();
  hover(canvas(), {150, 120});
  hover(canvas(), {180, 140});
  ASSERT_EQ(canvas()->shapes().size(), ended.size());
  for (std::size_t i = 0; i < ended.size(); ++i) {
    EXPECT_EQ(canvas()->shapes()[i].rect, ended[i].rect);
    EXPECT_EQ(canvas()->shapes()[i].points, ended[i].points);
  }
  EXPECT_EQ(canvas()->pixmap(), shown);
  EXPECT_EQ(shown.pixelColor(165, 130), WHITE);
}

INSTANTIATE_TEST_SUITE_P(Tools, ReleaseLost,
                         ::testing::Values(LostRelease{"freehand", "Freehand - Draw with pen/marker"},
                                           LostRelease{"move", "Move - Click and drag shapes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, ALostReleaseKeepsTheStrokeDrawnSoFar) {
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 20});
  QTest::mouseMove(canvas(), {100, 20});
  hover(canvas(), {100, 100});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].points, (std::vector<QPoint>{{20, 20}, {100, 20}}));
  EXPECT_EQ(canvas()->pixmap().pixelColor(60, 20), RED);
  EXPECT_EQ(canvas()->pixmap().pixelColor(100, 60), WHITE);
}

}  // namespace
}  // namespace clickory::modern::testing
