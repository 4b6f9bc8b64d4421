#pragma once
// Cropping: a crop is a shape on the list, so undo brings the whole picture back; the
// newest crop decides what of the picture is shown and saved.

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace clickory::modern {

struct Shape;

// What the shapes leave of a picture of `whole`: the newest crop's area, or all of it.
QRect cropped_area(const std::vector<Shape>& shapes, const QRect& whole);

// The area a crop chosen as `chosen` leaves of `shown`; empty when it leaves nothing.
QRect crop_result(const QRect& chosen, const QRect& shown);

// Why `chosen` cannot crop the picture shown as `shown`; empty when it can.
QString crop_refusal(const std::optional<QRect>& chosen, const QRect& shown);

// Dims `shown` outside `chosen` and outlines `chosen` with a dashed line, in picture pixels
// (the painter maps them to the screen); `pixel` is one screen pixel in picture pixels.
void paint_crop_overlay(QPainter& painter, const QRect& chosen, const QRect& shown, double pixel);

}  // namespace clickory::modern
