#pragma once
// The drawing surface of the image editor: one screenshot at its natural size with an ordered
// list of annotations over the untouched base image.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {

// The image file could not be loaded; what() is the message to show.
class ImageLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Inside this class a plain `Shape` would name QFrame::Shape, hence `modern::Shape`.
class ImageEditorCanvas : public QLabel {
  Q_OBJECT

 public:
  // Loads the image; raises ImageLoadError ("Could not load image: {image_path}").
  explicit ImageEditorCanvas(const QString& image_path, QWidget* parent = nullptr);

  void set_drawing_mode(const QString& mode);  // "pen" or "marker"
  // Empty for freehand, otherwise "line", "rectangle", "circle", "arrow", "text" or "move".
  void set_shape_tool(const QString& shape);
  void set_transparency(int level);  // clamped to 0..10
  void set_color(const QColor& color);
  void set_width(int width);  // clamped to 1..20, the range of the width box

  QString current_tool() const;
  QColor pen_color() const { return pen_color_; }
  int pen_width() const { return pen_width_; }
  int transparency() const { return transparency_; }
  const QString& image_path() const { return image_path_; }
  const std::vector<modern::Shape>& shapes() const { return shapes_; }
  // The working image: the base image with every shape rendered into it.
  const QImage& pixmap() const { return pixmap_; }

  void undo();
  void clear();
  void redraw();
  // Writes the working image through a temporary file beside `output_path` and a rename, in
  // the format of its extension; on failure the file is left as it was.
  bool save(const QString& output_path);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shaping() const;
  void add_text_at(QPoint pos);
  void append_shape(modern::Shape shape);
  std::optional<modern::Shape> dragged_shape(QPoint end) const;
  QRect preview_bounds() const;
  void paint_preview(QPainter& painter) const;
  void paint_live_segment(QPoint to);
  void end_live_stroke();
  // Drops the gesture under way: no stroke, preview or selection is left.
  void end_gesture();
  // What a left release at `end` does: appends the stroke or shape, ends the gesture.
  void finish_gesture(QPoint end);
  void move_selected(QPoint to);
  void redraw_region(const QRect& area);

  QString image_path_;
  QImage original_pixmap_;  // the base image as loaded; never changed
  QImage pixmap_;           // the working image

  QString drawing_mode_ = "pen";
  QString shape_tool_;
  QColor pen_color_{255, 0, 0};
  int pen_width_ = 3;
  int transparency_ = 3;

  bool drawing_ = false;
  QPoint last_point_{0, 0};
  std::vector<QPoint> current_stroke_points_;
  // Open on the working image for the whole freehand drag, so a pointer move costs only its
  // segment; closed before anything else paints or replaces the working image.
  std::unique_ptr<QPainter> stroke_painter_;
  std::optional<std::size_t> selected_shape_index_;
  std::optional<QPoint> preview_end_point_;

  std::vector<modern::Shape> shapes_;
};

}  // namespace clickory::modern
