#pragma once
// Zooming the editor's view: the steps between 10 % and 800 %, fitting, and keeping the
// picture's pixel under the pointer in place while the scale changes.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QScrollArea;

namespace clickory::modern {

class ImageEditorCanvas;

inline constexpr double MIN_ZOOM = 0.1, MAX_ZOOM = 8.0;

// The zoom `steps` levels above (below, when negative) `current`, within the limits.
double stepped_zoom(double current, int steps);
// The largest zoom at which all of `picture` fits in `view`, within the limits.
double fitting_zoom(QSize picture, QSize view);
// "25 %", "100 %", "800 %".
QString zoom_text(double zoom);

// Drives the canvas's zoom from Ctrl+wheel over the view and from the dialog's keys, and
// shows the level.
class EditorZoom : public QObject {
  Q_OBJECT

 public:
  EditorZoom(QScrollArea* view, ImageEditorCanvas* canvas, QLabel* level, QObject* parent);

  // One step in or out about the pointer (about the view's centre when the pointer is away).
  void zoom_in();
  void zoom_out();
  void fit();
  void natural_size();
  // Sets the zoom with the point `anchor` of the view (its viewport's coordinates) kept on
  // the same picture pixel.
  void zoom_to(double zoom, QPoint anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint pointer_anchor() const;
  void show_level();

  QScrollArea* view_;
  ImageEditorCanvas* canvas_;
  QLabel* level_;
  int wheel_rest_ = 0;  // wheel turn short of a whole notch, from touchpads
};

}  // namespace clickory::modern
