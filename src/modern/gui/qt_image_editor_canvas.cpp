#include "modern/gui/qt_image_editor_canvas.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/console.h"

namespace clickory::modern {

namespace {

const QStringList PREVIEW_TOOLS = {"line", "rectangle", "circle", "arrow"};

// Refuses images whose pixels alone would exceed Qt's decoding limit, from the header only,
// so a 20000 x 20000 file costs no gigabytes and gets a message that says why.
void check_size(QImageReader& reader, const QString& message) {
  const QSize size = reader.size();
  if (!size.isValid()) return;
  const std::int64_t bytes = std::int64_t{size.width()} * size.height() * 4;
  const std::int64_t limit = std::int64_t{QImageReader::allocationLimit()} * 1024 * 1024;
  if (limit > 0 && bytes > limit)
    throw ImageLoadError((message + "\nThe image is too large to edit (%1 x %2 pixels).")
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
}

// Loads the file in a format QPainter draws on fast; RGB files stay RGB when saved.
QImage load_base_image(const QString& path) {
  const QString message = "Could not load image: " + path;
  QImageReader reader(path);
  check_size(reader, message);
  QImage image = reader.read();
  if (image.isNull()) throw ImageLoadError(message.toStdString());
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
}

QRect segment_bounds(QPoint a, QPoint b, int width) {
  const int margin = width / 2 + 2;
  return QRect(a, b).normalized().adjusted(-margin, -margin, margin, margin);
}

}  // namespace

ImageEditorCanvas::ImageEditorCanvas(const QString& image_path, QWidget* parent)
    : QLabel(parent), image_path_(image_path), original_pixmap_(load_base_image(image_path)) {
  pixmap_ = original_pixmap_;  // shared until the first stroke detaches it
  setFixedSize(original_pixmap_.size());
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMouseTracking(true);
  // The image covers the whole widget: nothing behind it needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageEditorCanvas::set_drawing_mode(const QString& mode) { drawing_mode_ = mode; }

void ImageEditorCanvas::set_shape_tool(const QString& shape) { shape_tool_ = shape; }

void ImageEditorCanvas::set_transparency(int level) { transparency_ = std::clamp(level, 0, 10); }

void ImageEditorCanvas::set_color(const QColor& color) {
  pen_color_ = color;
  redraw();
}

void ImageEditorCanvas::set_width(int width) {
  pen_width_ = std::clamp(width, 1, 20);
  redraw();
}

QString ImageEditorCanvas::current_tool() const {
  return shape_tool_.isEmpty() ? drawing_mode_ : shape_tool_;
}

// Undo and clear can come mid-gesture (from the keyboard, with the button still down): the
// gesture ends first, so no drag goes on with a shape that is gone and no half-drawn stroke
// comes back at the release.
void ImageEditorCanvas::undo() {
  end_gesture();
  if (!shapes_.empty()) shapes_.pop_back();
  redraw();
}

void ImageEditorCanvas::clear() {
  end_gesture();
  shapes_.clear();
  redraw();
}

void ImageEditorCanvas::end_gesture() {
  end_live_stroke();
  drawing_ = false;
  current_stroke_points_.clear();
  selected_shape_index_.reset();
  preview_end_point_.reset();
}

void ImageEditorCanvas::redraw() {
  end_live_stroke();
  pixmap_ = original_pixmap_;
  if (!shapes_.empty()) {
    QPainter painter(&pixmap_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const modern::Shape& shape : shapes_) paint_shape(painter, shape);
  }
  update();
}

// Renders only `area` anew: the base image there, then every shape that reaches into it, in
// list order. The pixels come out as a full render would make them.
void ImageEditorCanvas::redraw_region(const QRect& area) {
  const QRect clip = area & pixmap_.rect();
  if (clip.isEmpty()) return;
  end_live_stroke();
  {
    QPainter painter(&pixmap_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(clip.topLeft(), original_pixmap_, clip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const modern::Shape& shape : shapes_)
      if (shape_bounds(shape, &pixmap_).intersects(clip)) paint_shape(painter, shape);
  }
  update(clip);
}

bool ImageEditorCanvas::save(const QString& output_path) {
  const QByteArray format = QFileInfo(output_path).suffix().toLower().toLatin1();
  // The review screen, the reports and the animation order shots by modification time, so a
  // shot written over keeps the time it was taken at.
  const std::filesystem::path target = output_path.toStdString();
  std::error_code ec;
  const auto taken = std::filesystem::last_write_time(target, ec);
  const bool keep_time = !ec;
  QSaveFile file(output_path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format);
  const QImage out =
      pixmap_.hasAlphaChannel() ? pixmap_.convertToFormat(QImage::Format_ARGB32) : pixmap_;
  if (!writer.write(out)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  if (keep_time) {
    std::filesystem::last_write_time(target, taken, ec);
    if (ec)
      console::line("[EDIT] ERROR: could not keep the modification time of " + target.string() + ": " +
                    ec.message());
  }
  return true;
}

bool ImageEditorCanvas::shaping() const { return PREVIEW_TOOLS.contains(shape_tool_); }

void ImageEditorCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  drawing_ = true;
  last_point_ = pos;
  if (shape_tool_.isEmpty()) {
    current_stroke_points_ = {pos};
  } else if (shape_tool_ == "move") {
    selected_shape_index_ = _find_shape_at_point(shapes_, pos);
  } else if (shape_tool_ == "text") {
    add_text_at(pos);
    drawing_ = false;
  }
}

void ImageEditorCanvas::add_text_at(QPoint pos) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, "Add Text", "Enter text:", QLineEdit::Normal, QString(), &ok);
  if (!ok || text.isEmpty()) return;
  append_shape(modern::Shape{.type = ShapeType::text,
                             .pos = pos,
                             .text = text,
                             .size = pen_width_ * 4,
                             .color = pen_color_});
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_) return;
  const QPoint pos = event->position().toPoint();
  // The release went elsewhere (a modal box opened mid-drag): the gesture ends where the
  // pointer was last seen with the button down, as that release would have ended it.
  if (!(event->buttons() & Qt::LeftButton)) {
    finish_gesture(shaping() && preview_end_point_ ? *preview_end_point_ : last_point_);
    return;
  }
  if (shape_tool_ == "move") {
    if (selected_shape_index_) move_selected(pos);
  } else if (shape_tool_.isEmpty()) {
    paint_live_segment(pos);
  } else if (shaping()) {
    QRect dirty = preview_bounds();
    preview_end_point_ = pos;
    update(dirty | preview_bounds());
  }
}

void ImageEditorCanvas::paint_live_segment(QPoint to) {
  current_stroke_points_.push_back(to);
  if (!stroke_painter_) stroke_painter_ = std::make_unique<QPainter>(&pixmap_);
  stroke_painter_->setPen(stroke_pen(drawing_mode_, pen_color_, pen_width_, transparency_));
  stroke_painter_->drawLine(last_point_, to);
  update(segment_bounds(last_point_, to, pen_width_));
  last_point_ = to;
}

void ImageEditorCanvas::end_live_stroke() { stroke_painter_.reset(); }

void ImageEditorCanvas::move_selected(QPoint to) {
  const std::size_t index = *selected_shape_index_;
  const QRect before = shape_bounds(shapes_[index], &pixmap_);
  _move_shape(shapes_, index, to - last_point_);
  last_point_ = to;
  redraw_region(before | shape_bounds(shapes_[index], &pixmap_));
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drawing_) return;
  finish_gesture(event->position().toPoint());
}

void ImageEditorCanvas::finish_gesture(QPoint end) {
  end_live_stroke();
  if (shape_tool_.isEmpty()) {
    if (current_stroke_points_.size() > 1) {
      shapes_.push_back(modern::Shape{.type = ShapeType::stroke,
                                      .tool = drawing_mode_,
                                      .points = std::exchange(current_stroke_points_, {}),
                                      .color = pen_color_,
                                      .width = pen_width_,
                                      .transparency = transparency_});
      redraw();
    }
    current_stroke_points_.clear();
  } else if (auto shape = dragged_shape(end)) {
    shapes_.push_back(std::move(*shape));
  }
  if (!shape_tool_.isEmpty()) redraw();
  drawing_ = false;
  preview_end_point_.reset();
  if (shape_tool_ == "move") selected_shape_index_.reset();
}

// The line, rectangle, circle or arrow from the press point to `end`, in the current colour
// and width; absent for the other tools.
std::optional<modern::Shape> ImageEditorCanvas::dragged_shape(QPoint end) const {
  modern::Shape shape;
  if (shape_tool_ == "line" || shape_tool_ == "arrow") {
    shape.type = shape_tool_ == "line" ? ShapeType::line : ShapeType::arrow;
    shape.start = last_point_;
    shape.end = end;
  } else if (shape_tool_ == "rectangle" || shape_tool_ == "circle") {
    shape.type = shape_tool_ == "rectangle" ? ShapeType::rectangle : ShapeType::circle;
    shape.rect = QRect(last_point_, end);
  } else {
    return std::nullopt;
  }
  shape.color = pen_color_;
  shape.width = pen_width_;
  return shape;
}

void ImageEditorCanvas::append_shape(modern::Shape shape) {
  shapes_.push_back(std::move(shape));
  redraw();
}

QRect ImageEditorCanvas::preview_bounds() const {
  if (!preview_end_point_) return {};
  auto shape = dragged_shape(*preview_end_point_);
  return shape ? shape_bounds(*shape, &pixmap_) : QRect();
}

void ImageEditorCanvas::paint_preview(QPainter& painter) const {
  QColor color = pen_color_;
  color.setAlpha(150);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, pen_width_, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  const QPoint end = *preview_end_point_;
  if (shape_tool_ == "line") {
    painter.drawLine(last_point_, end);
  } else if (shape_tool_ == "rectangle") {
    painter.drawRect(QRect(last_point_, end));
  } else if (shape_tool_ == "circle") {
    painter.drawEllipse(QRect(last_point_, end));
  } else if (shape_tool_ == "arrow") {
    painter.drawLine(last_point_, end);
    _draw_arrowhead(painter, last_point_, end, color, pen_width_);
  }
}

void ImageEditorCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect() & pixmap_.rect();
  painter.drawImage(area.topLeft(), pixmap_, area);
  if (drawing_ && preview_end_point_ && shaping()) paint_preview(painter);
}

}  // namespace clickory::modern
