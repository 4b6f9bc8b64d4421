#include "modern/gui/qt_image_editor_step_marker.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {

namespace {

QRect marker_disc(const Shape& marker) {
  const int r = step_marker_radius(marker.width);
  return QRect(marker.pos - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
}

// Bold digits as large as fit the disc: two digits at full size, longer numbers smaller.
QFont number_font(const QString& digits, int radius) {
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(std::max(6, radius * 6 / 5));
  const double room = 1.6 * radius;
  const double wide = QFontMetricsF(font).horizontalAdvance(digits);
  if (wide > room) font.setPixelSize(std::max(6, int(font.pixelSize() * room / wide)));
  return font;
}

}  // namespace

int step_marker_radius(int width) { return 10 + 2 * std::clamp(width, 1, 20); }

void paint_step_marker(QPainter& painter, const Shape& marker) {
  QColor fill = marker.color;
  fill.setAlpha(255);
  const QRect disc = marker_disc(marker);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(disc);
  const QString digits = QString::number(marker.number);
  painter.setFont(number_font(digits, step_marker_radius(marker.width)));
  painter.setPen(Qt::white);
  painter.drawText(disc, Qt::AlignCenter, digits);
  painter.setBrush(Qt::NoBrush);
}

QRect step_marker_bounds(const Shape& marker) { return marker_disc(marker).adjusted(-2, -2, 2, 2); }

bool step_marker_hit(const Shape& marker, QPoint point) {
  const std::int64_t reach = step_marker_radius(marker.width) + HIT_TOLERANCE;
  const std::int64_t dx = point.x() - marker.pos.x(), dy = point.y() - marker.pos.y();
  return dx * dx + dy * dy <= reach * reach;
}

}  // namespace clickory::modern
