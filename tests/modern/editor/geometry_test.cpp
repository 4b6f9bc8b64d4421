#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {
namespace {

Shape line(QPoint a, QPoint b, ShapeType type = ShapeType::line) {
  return Shape{.type = type, .start = a, .end = b, .color = Qt::red, .width = 3};
}
Shape box(QPoint a, QPoint b, ShapeType type = ShapeType::rectangle) {
  return Shape{.type = type, .rect = QRect(a, b), .color = Qt::red, .width = 3};
}
Shape stroke(std::vector<QPoint> points) {
  return Shape{.type = ShapeType::stroke,
               .tool = "pen",
               .points = std::move(points),
               .color = Qt::red,
               .width = 3};
}
Shape text(QPoint pos, const QString& s, int size) {
  return Shape{.type = ShapeType::text, .pos = pos, .text = s, .size = size, .color = Qt::red};
}

struct HitCase {
  const char* name;
  Shape shape;
  QPoint point;
  bool hit;
};

class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FollowsTheToleranceOfEachKind) {
  EXPECT_EQ(shape_hit(GetParam().shape, GetParam().point), GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HitTest,
    testing::Values(
        // segments: 20 in city-block distance to the nearest point, truncated
        HitCase{"diagonal_at", line({0, 0}, {100, 100}), {60, 40}, true},
        HitCase{"diagonal_beyond", line({0, 0}, {100, 100}), {61, 39}, false},
        HitCase{"diagonal_on", line({0, 0}, {100, 100}), {50, 50}, true},
        HitCase{"past_end_at", line({0, 0}, {100, 0}), {120, 0}, true},
        HitCase{"past_end_beyond", line({0, 0}, {100, 0}), {120, 1}, false},
        HitCase{"before_start_at", line({0, 0}, {100, 0}), {-10, 10}, true},
        HitCase{"arrow_like_line", line({0, 0}, {100, 0}, ShapeType::arrow), {50, 20}, true},
        HitCase{"arrow_beyond", line({0, 0}, {100, 0}, ShapeType::arrow), {50, 21}, false},
        HitCase{"arrowhead_has_no_area",
                line({0, 100}, {100, 100}, ShapeType::arrow),
                {100, 121},
                false},
        // a zero-length segment allows only the tolerance itself
        HitCase{"point_at", line({5, 5}, {5, 5}), {10, 0}, true},
        HitCase{"point_beyond", line({5, 5}, {5, 5}), {11, 0}, false},
        HitCase{"point_inside", line({5, 5}, {5, 5}), {7, 7}, true},
        // strokes: any pair of consecutive points
        HitCase{"stroke_second_segment", stroke({{0, 0}, {100, 0}, {100, 100}}), {120, 50}, true},
        HitCase{"stroke_beyond", stroke({{0, 0}, {100, 0}, {100, 100}}), {121, 50}, false},
        HitCase{"stroke_single_point", stroke({{0, 0}}), {0, 0}, false},
        // rectangles and circles: the box grown by 10, edges included, interior too
        HitCase{"rect_inner", box({50, 50}, {100, 100}), {75, 75}, true},
        HitCase{"rect_corner_at", box({50, 50}, {100, 100}), {40, 110}, true},
        HitCase{"rect_left_beyond", box({50, 50}, {100, 100}), {39, 75}, false},
        HitCase{"rect_bottom_beyond", box({50, 50}, {100, 100}), {75, 111}, false},
        HitCase{"rect_dragged_back_at", box({100, 100}, {50, 50}), {40, 40}, true},
        HitCase{"rect_dragged_back_beyond", box({100, 100}, {50, 50}), {111, 75}, false},
        HitCase{"rect_one_pixel_back", box({100, 100}, {99, 99}), {89, 110}, true},
        HitCase{"circle_box_corner", box({50, 50}, {100, 100}, ShapeType::circle), {45, 45}, true},
        HitCase{"circle_beyond", box({50, 50}, {100, 100}, ShapeType::circle), {39, 39}, false},
        // texts: size x characters wide, size tall, above the baseline
        HitCase{"text_first", text({100, 50}, "ab", 12), {100, 38}, true},
        HitCase{"text_last", text({100, 50}, "ab", 12), {123, 49}, true},
        HitCase{"text_right_beyond", text({100, 50}, "ab", 12), {124, 40}, false},
        HitCase{"text_baseline_beyond", text({100, 50}, "ab", 12), {110, 50}, false},
        HitCase{"text_top_beyond", text({100, 50}, "ab", 12), {110, 37}, false},
        HitCase{"text_left_beyond", text({100, 50}, "ab", 12), {99, 40}, false},
        // characters, not UTF-16 units: one emoji is one character
        HitCase{
            "emoji_one_char", text({0, 50}, QString::fromUtf8("\U0001F600"), 12), {11, 40}, true},
        HitCase{
            "emoji_beyond", text({0, 50}, QString::fromUtf8("\U0001F600"), 12), {12, 40}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArrowCase {
  QPoint start, end;
  int width;
  std::array<QPoint, 3> head;
};

class Arrowhead : public testing::TestWithParam<ArrowCase> {};

TEST_P(Arrowhead, HasSidesOfThreeWidthsTruncatedTowardZero) {
  const ArrowCase& c = GetParam();
  EXPECT_EQ(arrowhead_points(c.start, c.end, c.width), c.head);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, Arrowhead,
    testing::Values(ArrowCase{{0, 100}, {100, 100}, 3, {QPoint(100, 100), {92, 104}, {92, 95}}},
                    // zero length: direction 0, pointing right
                    ArrowCase{{100, 100}, {100, 100}, 3, {QPoint(100, 100), {92, 104}, {92, 95}}},
                    // pointing left: 100 + 7.79 truncates to 107, 100 -/+ 4.5 to 95 and 104
                    ArrowCase{{200, 100}, {100, 100}, 3, {QPoint(100, 100), {107, 95}, {107, 104}}},
                    // pointing down: 50 -/+ 4.5 and 50 - 7.79 (42.2)
                    ArrowCase{{50, 0}, {50, 50}, 3, {QPoint(50, 50), {45, 42}, {54, 42}}},
                    // negative coordinates truncate toward zero, not down
                    ArrowCase{{-100, -10}, {0, -10}, 3, {QPoint(0, -10), {-7, -5}, {-7, -14}}},
                    // sin(-30 degrees) is a hair above -0.5 in doubles: 29.999... truncates to 29
                    ArrowCase{{0, 0}, {100, 0}, 20, {QPoint(100, 0), {48, 29}, {48, -29}}},
                    ArrowCase{{0, 0}, {100, 0}, 1, {QPoint(100, 0), {97, 1}, {97, -1}}}));

TEST(MarkerAlpha, FollowsTheLevelTable) {
  const int expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int level = 0; level <= 10; ++level) {
    EXPECT_EQ(marker_alpha(level), expected[level]) << "level " << level;
    EXPECT_EQ(stroke_pen("marker", QColor(10, 20, 30), 3, level).color().alpha(), expected[level]);
    EXPECT_EQ(stroke_pen("pen", QColor(10, 20, 30), 3, level).color().alpha(), 255);
  }
}

TEST(MoveShape, MovesEveryPointOfEachKindAndKeepsTheOrder) {
  std::vector<Shape> shapes = {stroke({{0, 0}, {10, 10}}), line({1, 1}, {2, 2}),
                               box({5, 5}, {1, 1}), line({0, 0}, {9, 9}, ShapeType::arrow),
                               text({3, 4}, "x", 12)};
  for (std::size_t i = 0; i < shapes.size(); ++i) _move_shape(shapes, i, {5, -2});
  EXPECT_EQ(shapes[0].points, (std::vector<QPoint>{{5, -2}, {15, 8}}));
  EXPECT_EQ(shapes[1].start, QPoint(6, -1));
  EXPECT_EQ(shapes[1].end, QPoint(7, 0));
  EXPECT_EQ(shapes[2].rect, QRect(QPoint(10, 3), QPoint(6, -1)));  // still in drag order
  EXPECT_EQ(shapes[3].end, QPoint(14, 7));
  EXPECT_EQ(shapes[4].pos, QPoint(8, 2));
  const auto before = shapes;
  _move_shape(shapes, 5, {1, 1});
  EXPECT_EQ(shapes[4].pos, before[4].pos);
}

TEST(FindShape, PicksTheTopmostAndNothingOnEmptySpace) {
  std::vector<Shape> shapes = {box({0, 0}, {100, 100}), box({50, 50}, {150, 150})};
  EXPECT_EQ(_find_shape_at_point(shapes, {75, 75}), 1u);
  EXPECT_EQ(_find_shape_at_point(shapes, {5, 5}), 0u);
  EXPECT_EQ(_find_shape_at_point(shapes, {300, 300}), std::nullopt);
  EXPECT_EQ(_find_shape_at_point({}, {0, 0}), std::nullopt);
}

// Moving re-renders only the area around the shape, so no paint may reach beyond its bounds.
TEST(ShapeBounds, HoldEveryPaintedPixel) {
  const std::vector<Shape> shapes = {
      stroke({{30, 30}, {60, 90}, {90, 40}}),
      line({20, 150}, {180, 120}),
      box({150, 150}, {60, 60}),
      box({40, 100}, {160, 180}, ShapeType::circle),
      line({100, 100}, {30, 170}, ShapeType::arrow),
      text({40, 120}, "Wg\u00c5j", 40),
      text({20, 100}, QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \U0001F600"), 36)};
  for (const Shape& s : shapes) {
    for (int width : {1, 20}) {
      Shape shape = s;
      shape.width = width;
      QImage image(400, 400, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_shape(painter, shape);
      }
      const QRect bounds = shape_bounds(shape, &image);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) != qRgb(255, 255, 255))
            ASSERT_TRUE(bounds.contains(x, y))
                << "type " << int(shape.type) << " width " << width << " at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace clickory::modern
