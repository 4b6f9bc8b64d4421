#pragma once
// The annotations of the image editor as plain records, with their geometry: painting, the
// area each one covers, the hit test and moving.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace clickory::modern {

// redact, pixelate and crop cover `rect` as an area: its left and top edges at the smaller
// corner, width and height the drag's extent, so a click gives an empty area.
enum class ShapeType { stroke, line, rectangle, circle, arrow, text, redact, pixelate, crop, step };

// One annotation. Only the fields of its type are meaningful; colour, width and
// transparency are those that were current when the shape was completed.
struct Shape {
  ShapeType type = ShapeType::line;
  QString tool;                // stroke: "pen" or "marker"
  std::vector<QPoint> points;  // stroke: two or more, in drawing order
  QPoint start, end;           // line, arrow
  QRect rect;                  // rectangle, circle: press and release corners, in drag order;
                               // redact, pixelate, crop: the covered area
  QPoint pos;                  // text: start of the baseline; step: the marker's centre
  QString text;                // text
  int size = 0;                // text: point size
  QColor color;
  int width = 0;
  int transparency = 0;    // stroke: 0 (invisible) to 10 (opaque)
  int number = 0;          // step: the number shown
  std::uint32_t seed = 0;  // pixelate: the blocks' random offsets
};

inline constexpr int HIT_TOLERANCE = 10;

// Alpha of a marker stroke at transparency `level` (0 to 10): level / 10 * 255, truncated.
int marker_alpha(int level);

// The pen of freehand strokes, live segments and finished ones alike.
QPen stroke_pen(const QString& tool, const QColor& color, int width, int transparency);

// The font of a text annotation of `size` points.
QFont text_font(int size);

// The triangle of an arrowhead at `end` of the segment from `start`: end, P1, P2, with the
// sides 3 x width long at 30 degrees to the shaft, each coordinate truncated toward zero.
std::array<QPoint, 3> arrowhead_points(QPoint start, QPoint end, int width);

// Fills the arrowhead in `color` and outlines it with the painter's current pen.
void _draw_arrowhead(QPainter& painter, QPoint start, QPoint end, const QColor& color, int width);

// Paints one finished shape (the caller sets antialiasing).
void paint_shape(QPainter& painter, const Shape& shape);

// Every pixel that painting `shape` on `device` can touch lies inside this rectangle.
QRect shape_bounds(const Shape& shape, const QPaintDevice* device);

// City-block segment test: within `tolerance` of a zero-length segment, otherwise within
// twice the tolerance of the nearest point of the segment.
bool _point_near_line(QPoint point, QPoint a, QPoint b, int tolerance = HIT_TOLERANCE);

// Whether `point` hits `shape` (see the hit rules of each type).
bool shape_hit(const Shape& shape, QPoint point);

// Position of the topmost shape hit by `point`, tried from last to first.
std::optional<std::size_t> _find_shape_at_point(const std::vector<Shape>& shapes, QPoint point);

// The area between two drag points (see ShapeType).
QRect area_between(QPoint a, QPoint b);

// Moves the shape at `index` by `step`; an index outside the list changes nothing.
void _move_shape(std::vector<Shape>& shapes, std::size_t index, QPoint step);
void move_shape_by(Shape& shape, QPoint step);

}  // namespace clickory::modern
