#include "modern/gui/qt_image_editor_crop.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {

QRect cropped_area(const std::vector<Shape>& shapes, const QRect& whole) {
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
    if (it->type == ShapeType::crop) return it->rect & whole;
  return whole;
}

QRect crop_result(const QRect& chosen, const QRect& shown) { return chosen.normalized() & shown; }

QString crop_refusal(const std::optional<QRect>& chosen, const QRect& shown) {
  if (!chosen) return "Nothing to crop: drag over the picture to choose the area to keep.";
  if (chosen->width() <= 0 || chosen->height() <= 0)
    return "Nothing was cropped: the chosen area has no width or no height.";
  if (crop_result(*chosen, shown).isEmpty())
    return "Nothing was cropped: the chosen area lies outside the picture.";
  return {};
}

void paint_crop_overlay(QPainter& painter, const QRect& chosen, const QRect& shown, double pixel) {
  const QRect keep = crop_result(chosen, shown);
  QPainterPath outside;
  outside.addRect(shown);
  QPainterPath inside;
  inside.addRect(keep);
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 130));
  QPen pen(Qt::white, 2 * pixel, Qt::DashLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(keep));
}

}  // namespace clickory::modern
