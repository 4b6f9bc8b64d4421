#include "modern/gui/qt_image_editor_shapes.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "modern/gui/qt_image_editor_redact.h"
#include "modern/gui/qt_image_editor_step_marker.h"

namespace clickory::modern {

namespace {

int city_block(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()); }

// The rectangle between the two drag corners with its corners ordered. (QRect::normalized
// leaves a drag one pixel back, whose width is 0, unordered.)
QRect corners_box(const QRect& rect) {
  return QRect(QPoint(std::min(rect.left(), rect.right()), std::min(rect.top(), rect.bottom())),
               QPoint(std::max(rect.left(), rect.right()), std::max(rect.top(), rect.bottom())));
}

QRect points_bounds(const std::vector<QPoint>& points) {
  QRect box;
  for (const QPoint& p : points) box |= QRect(p, QSize(1, 1));
  return box;
}

// Round caps, square caps and bevel joins reach at most half the width (times the square
// root of two at a square corner) beyond the geometry; antialiasing adds a pixel.
QRect grown(const QRect& box, int width) {
  const int margin = width + 2;
  return box.adjusted(-margin, -margin, margin, margin);
}

QRect text_bounds(const Shape& shape, const QPaintDevice* device) {
  QFontMetrics metrics(text_font(shape.size), const_cast<QPaintDevice*>(device));
  QRect ink = metrics.boundingRect(shape.text).translated(shape.pos);
  const int margin = 2 + metrics.height() / 4;  // italic overhang and hinting
  return ink.adjusted(-margin, -margin, margin, margin) |
         QRect(shape.pos.x(), shape.pos.y() - metrics.ascent(),
               metrics.horizontalAdvance(shape.text) + margin, metrics.height() + margin);
}

bool in_text_box(const Shape& shape, QPoint p) {
  const std::int64_t n = shape.text.toUcs4().size();
  const std::int64_t right = shape.pos.x() + std::int64_t{shape.size} * n - 1;
  return p.x() >= shape.pos.x() && p.x() <= right && p.y() >= shape.pos.y() - shape.size &&
         p.y() <= shape.pos.y() - 1;
}

}  // namespace

int marker_alpha(int level) { return level * 255 / 10; }

QPen stroke_pen(const QString& tool, const QColor& color, int width, int transparency) {
  QColor c = color;
  if (tool == "marker") c.setAlpha(marker_alpha(transparency));
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QFont text_font(int size) {
  QFont font("Arial", size);
  font.setBold(true);
  return font;
}

std::array<QPoint, 3> arrowhead_points(QPoint start, QPoint end, int width) {
  const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
  const double side = 3.0 * width;
  const double phi = std::numbers::pi / 6;
  auto corner = [&](double angle) {
    return QPoint(static_cast<int>(end.x() - side * std::cos(angle)),
                  static_cast<int>(end.y() - side * std::sin(angle)));
  };
  return {end, corner(theta - phi), corner(theta + phi)};
}

void _draw_arrowhead(QPainter& painter, QPoint start, QPoint end, const QColor& color, int width) {
  const auto head = arrowhead_points(start, end, width);
  painter.setBrush(QBrush(color, Qt::SolidPattern));
  painter.drawPolygon(head.data(), static_cast<int>(head.size()));
}

void paint_shape(QPainter& painter, const Shape& shape) {
  painter.setBrush(Qt::NoBrush);
  switch (shape.type) {
    case ShapeType::stroke:
      painter.setPen(stroke_pen(shape.tool, shape.color, shape.width, shape.transparency));
      for (std::size_t i = 1; i < shape.points.size(); ++i)
        painter.drawLine(shape.points[i - 1], shape.points[i]);
      break;
    case ShapeType::line:
      painter.setPen(QPen(shape.color, shape.width, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(shape.start, shape.end);
      break;
    case ShapeType::rectangle:
      painter.setPen(QPen(shape.color, shape.width));
      painter.drawRect(shape.rect);
      break;
    case ShapeType::circle:
      painter.setPen(QPen(shape.color, shape.width));
      painter.drawEllipse(shape.rect);
      break;
    case ShapeType::arrow:
      painter.setPen(QPen(shape.color, shape.width, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(shape.start, shape.end);
      _draw_arrowhead(painter, shape.start, shape.end, shape.color, shape.width);
      break;
    case ShapeType::text:
      painter.setPen(shape.color);
      painter.setFont(text_font(shape.size));
      painter.drawText(shape.pos, shape.text);
      break;
    case ShapeType::redact:
      paint_redaction(painter, shape.rect, shape.color);
      break;
    case ShapeType::pixelate:
      // The blocks need the pixels under them, so they are made in the image itself.
      if (painter.device() && painter.device()->devType() == QInternal::Image)
        pixelate(*static_cast<QImage*>(painter.device()), shape.rect, shape.seed);
      break;
    case ShapeType::crop:
      break;  // decides what is shown and saved; paints nothing
    case ShapeType::step:
      paint_step_marker(painter, shape);
      break;
  }
}

QRect shape_bounds(const Shape& shape, const QPaintDevice* device) {
  switch (shape.type) {
    case ShapeType::stroke:
      return grown(points_bounds(shape.points), shape.width);
    case ShapeType::line:
      return grown(points_bounds({shape.start, shape.end}), shape.width);
    case ShapeType::rectangle:
    case ShapeType::circle:
      return grown(corners_box(shape.rect), shape.width);
    case ShapeType::arrow: {
      const auto head = arrowhead_points(shape.start, shape.end, shape.width);
      return grown(points_bounds({shape.start, head[0], head[1], head[2]}), shape.width);
    }
    case ShapeType::text:
      return text_bounds(shape, device);
    case ShapeType::redact:
    case ShapeType::pixelate:
    case ShapeType::crop:
      return shape.rect.adjusted(-1, -1, 1, 1);
    case ShapeType::step:
      return step_marker_bounds(shape);
  }
  return {};
}

bool _point_near_line(QPoint point, QPoint a, QPoint b, int tolerance) {
  if (a == b) return city_block(point, a) <= tolerance;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t = ((point.x() - a.x()) * dx + (point.y() - a.y()) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  const QPoint nearest(static_cast<int>(a.x() + t * dx), static_cast<int>(a.y() + t * dy));
  return city_block(point, nearest) <= 2 * tolerance;
}

bool shape_hit(const Shape& shape, QPoint point) {
  switch (shape.type) {
    case ShapeType::stroke:
      for (std::size_t i = 1; i < shape.points.size(); ++i)
        if (_point_near_line(point, shape.points[i - 1], shape.points[i])) return true;
      return false;
    case ShapeType::line:
    case ShapeType::arrow:
      return _point_near_line(point, shape.start, shape.end);
    case ShapeType::rectangle:
    case ShapeType::circle: {
      const int t = HIT_TOLERANCE;
      return corners_box(shape.rect).adjusted(-t, -t, t, t).contains(point);
    }
    case ShapeType::text:
      return in_text_box(shape, point);
    case ShapeType::redact:
    case ShapeType::pixelate: {
      const int t = HIT_TOLERANCE;
      return shape.rect.adjusted(-t, -t, t, t).contains(point);
    }
    case ShapeType::crop:
      return false;  // a crop is taken back with undo, not moved
    case ShapeType::step:
      return step_marker_hit(shape, point);
  }
  return false;
}

std::optional<std::size_t> _find_shape_at_point(const std::vector<Shape>& shapes, QPoint point) {
  for (std::size_t i = shapes.size(); i-- > 0;)
    if (shape_hit(shapes[i], point)) return i;
  return std::nullopt;
}

QRect area_between(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

void _move_shape(std::vector<Shape>& shapes, std::size_t index, QPoint step) {
  if (index < shapes.size()) move_shape_by(shapes[index], step);
}

void move_shape_by(Shape& shape, QPoint step) {
  for (QPoint& p : shape.points) p += step;
  shape.start += step;
  shape.end += step;
  shape.rect.translate(step);
  shape.pos += step;
}

}  // namespace clickory::modern
