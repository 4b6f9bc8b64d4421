#include <QMessageBox>
#include <QSpinBox>
#include <QtTest/QTest>

#include "editor_fixture.h"

namespace clickory::modern::testing {
namespace {


struct GestureCase {
  const char* name;
  const char* tool;  // tool tip of the shape tool button
  std::vector<QPoint> path;
  std::vector<QPoint> red, white;
};

class Gesture : public EditorTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(Gesture, IsDrawnIntoTheSavedPng) {
  const GestureCase& c = GetParam();
  choose(c.tool);
  drag(canvas(), c.path);
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  ASSERT_TRUE(save());
  EXPECT_TRUE(editor->edited);
  std::vector<QPoint> points = c.red;
  points.insert(points.end(), c.white.begin(), c.white.end());
  const PillowView view = read_with_pillow(shot_path(), points);
  EXPECT_EQ(view.format, "PNG");
  EXPECT_EQ(view.mode, "RGB");
  EXPECT_EQ(view.width, 200);
  EXPECT_EQ(view.height, 150);
  ASSERT_EQ(view.pixels.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    EXPECT_TRUE(near(view.pixels[i], i < c.red.size() ? RED : WHITE, 40))
        << "at " << points[i].x() << "," << points[i].y() << ": " << view.pixels[i][0] << " "
        << view.pixels[i][1] << " " << view.pixels[i][2];
}

INSTANTIATE_TEST_SUITE_P(
    Tools, Gesture,
    ::testing::Values(
        GestureCase{"freehand",
                    "Freehand - Draw with pen/marker",
                    {{20, 20}, {40, 20}, {60, 20}, {60, 60}},
                    {{30, 20}, {50, 20}, {60, 40}},
                    {{40, 40}, {30, 25}}},
        GestureCase{"line",
                    "Line",
                    {{20, 100}, {90, 50}, {180, 100}},
                    {{100, 100}, {178, 100}},
                    {{90, 50}, {100, 95}}},
        GestureCase{"rectangle",
                    "Rectangle",
                    {{90, 90}, {30, 30}},
                    {{30, 60}, {90, 60}, {60, 30}},
                    {{60, 60}, {20, 20}}},
        GestureCase{
            "circle", "Circle", {{30, 30}, {91, 91}}, {{60, 30}, {30, 60}}, {{60, 60}, {32, 32}}},
        // head (150, 75), (142, 79), (142, 70); the shaft alone is 3 pixels wide
        GestureCase{"arrow",
                    "Arrow",
                    {{20, 75}, {150, 75}},
                    {{100, 75}, {144, 77}, {144, 72}},
                    {{144, 82}, {155, 75}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, FreehandSegmentsGoStraightIntoTheWorkingImageWithoutAntialiasing) {
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 50});
  QTest::mouseMove(canvas(), {80, 50});
  EXPECT_TRUE(canvas()->shapes().empty());
  const QImage& live = canvas()->pixmap();
  EXPECT_EQ(live.pixelColor(50, 50), RED);
  EXPECT_EQ(live.pixelColor(50, 51), RED);
  EXPECT_EQ(live.pixelColor(50, 48), WHITE);  // no soft edge
  EXPECT_EQ(live.pixelColor(50, 52), WHITE);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {80, 50});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].points, (std::vector<QPoint>{{20, 50}, {80, 50}}));
}

TEST_F(EditorTest, WidthChangedDuringAStrokeAppliesToTheNextSegments) {
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 40});
  QTest::mouseMove(canvas(), {60, 40});
  editor->width_spin()->setValue(11);  // re-renders the working image mid-drag
  QTest::mouseMove(canvas(), {100, 40});
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {100, 40});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].width, 11);
  EXPECT_EQ(canvas()->pixmap().pixelColor(40, 44), RED);  // 11 wide, AA edge at 45
}

TEST_F(EditorTest, FreehandClickAddsNothingAndUndoRemovesTheShapeBefore) {
  choose("Line");
  drag(canvas(), {{10, 10}, {50, 10}});
  choose("Freehand - Draw with pen/marker");
  click_at(canvas(), {100, 100});
  EXPECT_EQ(canvas()->shapes().size(), 1u);
  find_button(editor.get(), "\u21B6 Undo")->click();
  EXPECT_TRUE(canvas()->shapes().empty());
  EXPECT_EQ(canvas()->pixmap().pixelColor(30, 10), WHITE);
  find_button(editor.get(), "\u21B6 Undo")->click();  // nothing left: nothing happens
  EXPECT_TRUE(canvas()->shapes().empty());
}

TEST_F(EditorTest, ShapeClicksWithoutMovementStillAddShapes) {
  for (const char* tool : {"Line", "Rectangle", "Circle", "Arrow"}) {
    choose(tool);
    click_at(canvas(), {100, 100});
  }
  ASSERT_EQ(canvas()->shapes().size(), 4u);
  // a zero-length arrow points right: its head reaches 8 pixels to the left
  EXPECT_EQ(canvas()->pixmap().pixelColor(94, 102), RED);
}

TEST_F(EditorTest, PreviewLeavesTheWorkingImageAlone) {
  choose("Rectangle");
  QTest::mousePress(canvas(), Qt::LeftButton, {}, {20, 20});
  QTest::mouseMove(canvas(), {100, 100});
  EXPECT_EQ(canvas()->pixmap().pixelColor(20, 60), WHITE);
  EXPECT_TRUE(canvas()->shapes().empty());
  // the preview is painted over the canvas itself, dashed and translucent
  QImage seen = canvas()->grab().toImage();
  bool tinted = false;
  for (int y = 20; y <= 100; ++y) tinted |= seen.pixelColor(20, y) != WHITE;
  EXPECT_TRUE(tinted);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, {100, 100});
  EXPECT_EQ(canvas()->shapes().size(), 1u);
}

TEST_F(EditorTest, MoveDragsTheTopmostShapeAndUndoStillRemovesTheNewest) {
  choose("Rectangle");
  drag(canvas(), {{20, 20}, {60, 60}});
  drag(canvas(), {{40, 40}, {80, 80}});  // overlaps the first one
  choose("Line");
  drag(canvas(), {{150, 10}, {190, 10}});
  choose("Move - Click and drag shapes");
  drag(canvas(), {{50, 50}, {60, 55}, {70, 60}});
  const auto& shapes = canvas()->shapes();
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].rect, QRect(QPoint(20, 20), QPoint(60, 60)));
  EXPECT_EQ(shapes[1].rect, QRect(QPoint(60, 50), QPoint(100, 90)));
  // the area re-rendered during the move holds what a full render gives
  const QImage moved = canvas()->pixmap().copy();
  canvas()->redraw();
  EXPECT_EQ(moved, canvas()->pixmap());

  drag(canvas(), {{180, 140}, {190, 145}});  // empty space: nothing moves
  EXPECT_EQ(shapes[1].rect, QRect(QPoint(60, 50), QPoint(100, 90)));
  find_button(editor.get(), "\u21B6 Undo")->click();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[1].rect, QRect(QPoint(60, 50), QPoint(100, 90)));
  ASSERT_TRUE(save());
  const PillowView view = read_with_pillow(shot_path(), {{40, 50}, {80, 50}, {170, 10}});
  EXPECT_TRUE(near(view.pixels[0], WHITE)) << "old place of the moved rectangle";
  EXPECT_TRUE(near(view.pixels[1], RED, 40));
  EXPECT_TRUE(near(view.pixels[2], WHITE)) << "the undone line";
}

TEST_F(EditorTest, TextTakesFourTimesTheWidthAndIgnoresCancelAndEmptyText) {
  choose("Text");
  auto seen = answer_text_dialog("Hello");
  click_at(canvas(), {20, 60});
  EXPECT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Add Text");
  EXPECT_EQ(seen->text, "Enter text:");
  editor->width_spin()->setValue(20);
  answer_text_dialog("Big");
  click_at(canvas(), {20, 140});
  answer_text_dialog("never", false);
  click_at(canvas(), {20, 100});
  answer_text_dialog("");
  click_at(canvas(), {20, 100});
  const auto& shapes = canvas()->shapes();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].size, 12);
  EXPECT_EQ(shapes[0].pos, QPoint(20, 60));
  EXPECT_EQ(shapes[1].size, 80);
  EXPECT_EQ(shapes[0].color, RED);
  // the move tool picks the text up inside its estimated box
  choose("Move - Click and drag shapes");
  drag(canvas(), {{25, 55}, {35, 55}});
  EXPECT_EQ(shapes[0].pos, QPoint(30, 60));
}

TEST_F(EditorTest, LongEmojiAndRightToLeftTextsAreDrawnAndSaved) {
  choose("Text");
  const QString texts[] = {
      QString(5000, QChar('W')), QString::fromUtf8("\U0001F600\U0001F44D\U0001F3FD ok"),
      QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627")};
  int y = 30;
  for (const QString& text : texts) {
    answer_text_dialog(text);
    click_at(canvas(), {10, y});
    y += 50;
  }
  ASSERT_EQ(canvas()->shapes().size(), 3u);
  EXPECT_EQ(canvas()->shapes()[0].text.size(), 5000);
  choose("Move - Click and drag shapes");
  drag(canvas(), {{15, 25}, {15, 35}});
  ASSERT_TRUE(save());
  const PillowView view = read_with_pillow(shot_path(), {});
  EXPECT_EQ(view.width, 200);
}

TEST_F(EditorTest, NewSettingsApplyOnlyToLaterShapes) {
  choose("Line");
  drag(canvas(), {{10, 20}, {190, 20}});
  find_button(editor.get(), "Blue")->click();
  editor->width_spin()->setValue(9);
  drag(canvas(), {{10, 80}, {190, 80}});
  const auto& shapes = canvas()->shapes();
  EXPECT_EQ(shapes[0].color, RED);
  EXPECT_EQ(shapes[0].width, 3);
  EXPECT_EQ(shapes[1].color, QColor(0, 0, 255));
  EXPECT_EQ(shapes[1].width, 9);
  EXPECT_EQ(canvas()->pixmap().pixelColor(100, 20), RED);
  EXPECT_EQ(editor->color_btn()->styleSheet(),
            "background-color: rgb(0, 0, 255); border: 2px solid #000;");
}

TEST_F(EditorTest, WidthStaysWithinItsLimits) {
  editor->width_spin()->setValue(0);
  EXPECT_EQ(canvas()->pen_width(), 1);
  drag(canvas(), {{10, 10}, {100, 10}});
  editor->width_spin()->setValue(500);
  EXPECT_EQ(canvas()->pen_width(), 20);
  drag(canvas(), {{10, 100}, {100, 100}});
  canvas()->set_width(-5);
  EXPECT_EQ(canvas()->pen_width(), 1);
  canvas()->set_width(1000);
  EXPECT_EQ(canvas()->pen_width(), 20);
  const QImage& image = canvas()->pixmap();
  EXPECT_NE(image.pixelColor(50, 10), WHITE);  // one pixel wide, split over two rows
  EXPECT_EQ(image.pixelColor(50, 12), WHITE);
  EXPECT_EQ(image.pixelColor(50, 109), RED);
  EXPECT_EQ(image.pixelColor(50, 112), WHITE);
}

}  // namespace
}  // namespace clickory::modern::testing
