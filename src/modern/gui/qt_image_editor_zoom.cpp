#include "modern/gui/qt_image_editor_zoom.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "modern/gui/qt_image_editor_canvas.h"

namespace clickory::modern {

namespace {

constexpr std::array<double, 17> ZOOM_LEVELS = {0.1,     0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.5,
                                                2.0 / 3, 0.75,  1.0,     1.25, 1.5,     2.0,
                                                3.0,     4.0,   5.0,     6.0,  8.0};

// One notch of a mouse wheel, in the eighths of a degree Qt counts.
constexpr int WHEEL_NOTCH = 120;

double one_step(double current, bool in) {
  const double slack = 1e-6;
  if (in) {
    for (double level : ZOOM_LEVELS)
      if (level > current * (1 + slack)) return level;
    return MAX_ZOOM;
  }
  for (auto it = ZOOM_LEVELS.rbegin(); it != ZOOM_LEVELS.rend(); ++it)
    if (*it < current * (1 - slack)) return *it;
  return MIN_ZOOM;
}

}  // namespace

double stepped_zoom(double current, int steps) {
  double zoom = std::clamp(current, MIN_ZOOM, MAX_ZOOM);
  for (int i = 0; i < std::abs(steps); ++i) zoom = one_step(zoom, steps > 0);
  return zoom;
}

double fitting_zoom(QSize picture, QSize view) {
  if (picture.isEmpty() || view.isEmpty()) return 1.0;
  const double zoom =
      std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
  return std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
}

QString zoom_text(double zoom) { return QString("%1 %").arg(std::lround(zoom * 100)); }

EditorZoom::EditorZoom(QScrollArea* view, ImageEditorCanvas* canvas, QLabel* level, QObject* parent)
    : QObject(parent), view_(view), canvas_(canvas), level_(level) {
  view_->viewport()->installEventFilter(this);
  show_level();
}

void EditorZoom::zoom_in() { zoom_to(stepped_zoom(canvas_->zoom(), 1), pointer_anchor()); }

void EditorZoom::zoom_out() { zoom_to(stepped_zoom(canvas_->zoom(), -1), pointer_anchor()); }

void EditorZoom::natural_size() { zoom_to(1.0, pointer_anchor()); }

void EditorZoom::fit() {
  // The view's size must be final: right after the window appears its layout may be pending.
  if (QLayout* layout = view_->window()->layout()) layout->activate();
  // Fitted to the room left beside scroll bars: the scroll area keeps bars that are shown
  // when the new size would fit only the view without them.
  const int bar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
  const QSize room = view_->maximumViewportSize() - QSize(bar, bar);
  zoom_to(fitting_zoom(canvas_->picture_size(), room), QPoint(0, 0));
  view_->horizontalScrollBar()->setValue(0);
  view_->verticalScrollBar()->setValue(0);
}

// The canvas sits at the viewport's top-left corner, moved by the scroll bars when it is
// larger, so the pixel under `anchor` is (anchor + scroll) / zoom before and after.
void EditorZoom::zoom_to(double zoom, QPoint anchor) {
  zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  const double before = canvas_->zoom();
  const QPointF picture_at = QPointF(anchor - canvas_->pos()) / before;
  canvas_->set_zoom(zoom);
  // The scroll area shows or hides its bars when next idle, which would repaint the view a
  // second time and clamp the scroll to the old ranges: it lays them out now.
  QEvent relayout(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(view_, &relayout);
  view_->horizontalScrollBar()->setValue(int(std::lround(picture_at.x() * zoom - anchor.x())));
  view_->verticalScrollBar()->setValue(int(std::lround(picture_at.y() * zoom - anchor.y())));
  show_level();
}

QPoint EditorZoom::pointer_anchor() const {
  const QWidget* viewport = view_->viewport();
  const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
  return viewport->rect().contains(pointer) ? pointer : viewport->rect().center();
}

void EditorZoom::show_level() { level_->setText(zoom_text(canvas_->zoom())); }

bool EditorZoom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
  wheel_rest_ += wheel->angleDelta().y();
  const int steps = wheel_rest_ / WHEEL_NOTCH;
  wheel_rest_ -= steps * WHEEL_NOTCH;
  if (steps != 0) zoom_to(stepped_zoom(canvas_->zoom(), steps), wheel->position().toPoint());
  return true;
}

}  // namespace clickory::modern
