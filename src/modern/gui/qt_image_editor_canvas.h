#pragma once
// The drawing surface of the image editor: one screenshot, zoomed as the user likes, with an
// ordered list of annotations over the untouched base image.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "modern/gui/qt_image_editor_history.h"
#include "modern/gui/qt_image_editor_shapes.h"

namespace clickory::modern {

// The image file could not be loaded; what() is the message to show.
class ImageLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Inside this class a plain `Shape` would name QFrame::Shape, hence `modern::Shape`.
// Every position the canvas stores is a picture pixel: pointer positions are mapped through
// the zoom and the crop first.
class ImageEditorCanvas : public QLabel {
  Q_OBJECT

 public:
  // Loads the image; raises ImageLoadError ("Could not load image: {image_path}").
  explicit ImageEditorCanvas(const QString& image_path, QWidget* parent = nullptr);

  void set_drawing_mode(const QString& mode);  // "pen" or "marker"
  // Empty for freehand, otherwise "line", "rectangle", "circle", "arrow", "text", "move",
  // "redact", "pixelate", "crop" or "step".
  void set_shape_tool(const QString& shape);
  void set_transparency(int level);  // clamped to 0..10
  // The colour of new shapes; with the Redact tool chosen, the colour of new redactions.
  void set_color(const QColor& color);
  void set_width(int width);  // clamped to 1..20, the range of the width box

  QString current_tool() const;
  QColor pen_color() const { return pen_color_; }
  QColor redact_color() const { return redact_color_; }
  // The colour the chosen tool draws in (what the colour swatch shows).
  QColor tool_color() const;
  int pen_width() const { return pen_width_; }
  int transparency() const { return transparency_; }
  const QString& image_path() const { return image_path_; }
  const std::vector<modern::Shape>& shapes() const { return history_.shapes(); }
  // The working image: the base image with every shape rendered into it, uncropped.
  const QImage& pixmap() const { return pixmap_; }
  // The part of the picture that is shown and saved: all of it unless cropped.
  QRect picture_area() const;
  QSize picture_size() const { return picture_area().size(); }
  // What save writes: the working image cut to the picture area.
  QImage saved_picture() const;

  // The screen's scale: 1 shows every picture pixel as one screen pixel.
  double zoom() const { return zoom_; }
  void set_zoom(double zoom);  // 0.1 to 8
  // The picture pixel under a point of the canvas.
  QPoint to_picture(QPointF canvas_point) const;

  // Puts the shapes on top as one step of the history (proposals the user may remove).
  void add_shapes(std::vector<modern::Shape> shapes);

  void undo();
  void redo();
  void clear();
  void redraw();
  // Deletes the shape last picked with the move tool; false when none is picked.
  bool delete_picked();
  std::optional<std::size_t> picked_shape() const { return picked_shape_index_; }
  // Ends what the pointer is doing without its result (a stroke, a shape being dragged out,
  // a move, the area chosen for a crop, the pick); false when nothing was under way.
  bool cancel_gesture();

  const std::optional<QRect>& pending_crop() const { return pending_crop_; }
  // Cuts the picture to the chosen area; false, with the reason in message(), when there is
  // no usable area.
  bool apply_crop();

  int next_step_number() const { return next_step_; }
  void set_next_step_number(int number);
  // The highest step number already used before this picture's markers (other shots and the
  // markers saved into this one); the next number never falls below it.
  void set_step_base(int highest_used);
  // The numbers of the step markers on the list.
  std::vector<int> step_numbers() const;

  // Writes the saved picture through a temporary file beside `output_path` and a rename, in
  // the format of its extension; on failure the file is left as it was.
  bool save(const QString& output_path);

 signals:
  // Something the user asked for could not be done, or a result worth a line.
  void message(const QString& text);
  void next_step_changed(int number);
  void crop_pending_changed(bool pending);
  void picture_resized();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shaping() const;
  bool area_tool() const;
  void add_text_at(QPoint pos);
  void add_step_at(QPoint pos);
  void append_shape(modern::Shape shape);
  void paint_on_top(const modern::Shape& shape);
  void shapes_changed();
  std::optional<modern::Shape> dragged_shape(QPoint end) const;
  QRect preview_bounds() const;
  void paint_preview(QPainter& painter) const;
  void paint_overlays(QPainter& painter) const;
  void paint_picture(QPainter& painter, const QRect& area) const;
  void paint_live_segment(QPoint to);
  void end_live_stroke();
  // Drops the gesture under way: no stroke, preview or selection is left.
  void end_gesture();
  // What a left release at `end` does: appends the stroke or shape, ends the gesture.
  void finish_gesture(QPoint end);
  void move_selected(QPoint to);
  void redraw_region(const QRect& area);
  void set_pending_crop(std::optional<QRect> area);
  void fit_to_picture();
  // Canvas pixels covering the picture pixels of `area`.
  QRect to_canvas(const QRect& area) const;
  QTransform picture_transform() const;
  void update_picture(const QRect& area);

  QString image_path_;
  QImage original_pixmap_;  // the base image as loaded; never changed
  QImage pixmap_;           // the working image

  QString drawing_mode_ = "pen";
  QString shape_tool_;
  QColor pen_color_{255, 0, 0};
  QColor redact_color_{0, 0, 0};
  int pen_width_ = 3;
  int transparency_ = 3;
  double zoom_ = 1.0;

  bool drawing_ = false;
  QPoint press_point_{0, 0};
  QPoint last_point_{0, 0};
  std::vector<QPoint> current_stroke_points_;
  // Open on the working image for the whole freehand drag, so a pointer move costs only its
  // segment; closed before anything else paints or replaces the working image.
  std::unique_ptr<QPainter> stroke_painter_;
  std::optional<std::size_t> selected_shape_index_;
  std::optional<std::size_t> picked_shape_index_;
  std::optional<QPoint> preview_end_point_;
  std::optional<QRect> pending_crop_;

  int step_base_ = 0;
  int next_step_ = 1;

  ShapeHistory history_;
};

}  // namespace clickory::modern
