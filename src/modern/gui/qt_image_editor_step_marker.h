#pragma once
// Numbered step markers: a filled circle in the shape's colour with its number in white.

#include <QPoint>
#include <QRect>

class QPainter;

namespace clickory::modern {

struct Shape;

// The largest number a marker shows.
inline constexpr int MAX_STEP_NUMBER = 99999;

// The radius of a marker drawn at line width `width`: 16 pixels at the default width of 3.
int step_marker_radius(int width);

void paint_step_marker(QPainter& painter, const Shape& marker);

// Every pixel the marker paints lies inside.
QRect step_marker_bounds(const Shape& marker);

// Whether `point` lies on the marker's disc or within the hit tolerance of its edge.
bool step_marker_hit(const Shape& marker, QPoint point);

}  // namespace clickory::modern
