#include "modern/gui/qt_image_editor_canvas.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/console.h"
#include "common/utf8_path.h"
#include "imaging/picture_codec.h"
#include "modern/gui/qt_image_editor_crop.h"
#include "modern/gui/qt_image_editor_step_marker.h"
#include "modern/gui/qt_image_editor_zoom.h"

namespace clickory::modern {

namespace {

const QStringList PREVIEW_TOOLS = {"line", "rectangle", "circle", "arrow"};
const QStringList AREA_TOOLS = {"redact", "pixelate", "crop"};
const QColor PICK_COLOR(13, 110, 253);
const QColor CANVAS_BACKGROUND(0x2b, 0x2b, 0x2b);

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

// Loads the file in a format QPainter draws on fast; RGB files stay RGB when saved. Qt turns
// a text's points into pixels at the picture's resolution, which older shots declare as
// 25.4 dpi: the picture takes the screen's, so texts come out at their written size.
QImage load_base_image(const QString& path) {
  const QString message = "Could not load image: " + path;
  QImageReader reader(path);
  check_size(reader, message);
  QImage image = reader.read();
  if (image.isNull()) throw ImageLoadError(message.toStdString());
  image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
  image.setDotsPerMeterX(imaging::SCREEN_PIXELS_PER_METRE);
  image.setDotsPerMeterY(imaging::SCREEN_PIXELS_PER_METRE);
  return image;
}

QRect segment_bounds(QPoint a, QPoint b, int width) {
  const int margin = width / 2 + 2;
  return QRect(a, b).normalized().adjusted(-margin, -margin, margin, margin);
}

QRect points_box(const std::vector<QPoint>& points, int width) {
  QRect box;
  for (const QPoint& p : points) box |= segment_bounds(p, p, width);
  return box;
}

}  // namespace

ImageEditorCanvas::ImageEditorCanvas(const QString& image_path, QWidget* parent)
    : QLabel(parent), image_path_(image_path), original_pixmap_(load_base_image(image_path)) {
  pixmap_ = original_pixmap_;  // shared until the first stroke detaches it
  fit_to_picture();
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setMouseTracking(true);
  // The image covers the whole widget: nothing behind it needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageEditorCanvas::set_drawing_mode(const QString& mode) { drawing_mode_ = mode; }

void ImageEditorCanvas::set_shape_tool(const QString& shape) {
  if (shape == shape_tool_) return;
  end_gesture();
  shape_tool_ = shape;
  picked_shape_index_.reset();
  set_pending_crop(std::nullopt);
  update();
}

void ImageEditorCanvas::set_transparency(int level) { transparency_ = std::clamp(level, 0, 10); }

void ImageEditorCanvas::set_color(const QColor& color) {
  if (shape_tool_ == "redact") {
    redact_color_ = color;
    redact_color_.setAlpha(255);
  } else {
    pen_color_ = color;
  }
  redraw();
}

QColor ImageEditorCanvas::tool_color() const {
  return shape_tool_ == "redact" ? redact_color_ : pen_color_;
}

void ImageEditorCanvas::set_width(int width) {
  pen_width_ = std::clamp(width, 1, 20);
  redraw();
}

QString ImageEditorCanvas::current_tool() const {
  return shape_tool_.isEmpty() ? drawing_mode_ : shape_tool_;
}

QRect ImageEditorCanvas::picture_area() const { return cropped_area(shapes(), pixmap_.rect()); }

QImage ImageEditorCanvas::saved_picture() const {
  const QRect area = picture_area();
  return area == pixmap_.rect() ? pixmap_ : pixmap_.copy(area);
}

// The canvas is as large as the zoomed picture; the scroll area around it does the rest.
void ImageEditorCanvas::fit_to_picture() {
  const QSize size = picture_size();
  const QSize shown(std::max(1, int(std::ceil(size.width() * zoom_ - 1e-9))),
                    std::max(1, int(std::ceil(size.height() * zoom_ - 1e-9))));
  if (shown != this->size() || minimumSize() != shown) setFixedSize(shown);
}

void ImageEditorCanvas::set_zoom(double zoom) {
  zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  fit_to_picture();
  update();
}

QPoint ImageEditorCanvas::to_picture(QPointF canvas_point) const {
  const QPoint origin = picture_area().topLeft();
  return QPoint(int(std::floor(canvas_point.x() / zoom_)) + origin.x(),
                int(std::floor(canvas_point.y() / zoom_)) + origin.y());
}

QTransform ImageEditorCanvas::picture_transform() const {
  const QPoint origin = picture_area().topLeft();
  return QTransform::fromScale(zoom_, zoom_).translate(-origin.x(), -origin.y());
}

QRect ImageEditorCanvas::to_canvas(const QRect& area) const {
  if (area.isEmpty()) return {};
  return picture_transform().mapRect(QRectF(area)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void ImageEditorCanvas::update_picture(const QRect& area) { update(to_canvas(area)); }

// Undo, redo and clear can come mid-gesture (from the keyboard, with the button still down):
// the gesture ends first, so no drag goes on with a shape that is gone and no half-drawn
// stroke comes back at the release.
void ImageEditorCanvas::undo() {
  end_gesture();
  if (history_.undo()) shapes_changed();
  redraw();
}

void ImageEditorCanvas::redo() {
  end_gesture();
  if (history_.redo()) shapes_changed();
  redraw();
}

void ImageEditorCanvas::clear() {
  end_gesture();
  history_.clear();
  shapes_changed();
  redraw();
}

bool ImageEditorCanvas::delete_picked() {
  if (!picked_shape_index_ || *picked_shape_index_ >= shapes().size()) return false;
  end_gesture();
  history_.remove(*std::exchange(picked_shape_index_, std::nullopt));
  shapes_changed();
  redraw();
  return true;
}

// After any change but an added shape: the pick, the canvas size and the next step number
// follow the list.
void ImageEditorCanvas::shapes_changed() {
  picked_shape_index_.reset();
  set_pending_crop(std::nullopt);
  fit_to_picture();
  const std::vector<int> numbers = step_numbers();
  const int highest = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
  set_next_step_number(std::max(highest, step_base_) + 1);
  emit picture_resized();
}

void ImageEditorCanvas::end_gesture() {
  end_live_stroke();
  drawing_ = false;
  current_stroke_points_.clear();
  selected_shape_index_.reset();
  preview_end_point_.reset();
}

bool ImageEditorCanvas::cancel_gesture() {
  if (drawing_) {
    const bool stroking = shape_tool_.isEmpty() && current_stroke_points_.size() > 1;
    const QRect stroke = points_box(current_stroke_points_, pen_width_);
    if (selected_shape_index_) move_selected(press_point_);  // back where it was picked up
    end_gesture();
    if (shape_tool_ == "crop") set_pending_crop(std::nullopt);
    if (stroking) redraw_region(stroke);
    update();
    return true;
  }
  if (pending_crop_) {
    set_pending_crop(std::nullopt);
    return true;
  }
  if (picked_shape_index_) {
    picked_shape_index_.reset();
    update();
    return true;
  }
  return false;
}

void ImageEditorCanvas::redraw() {
  end_live_stroke();
  pixmap_ = original_pixmap_;
  if (!shapes().empty()) {
    QPainter painter(&pixmap_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const modern::Shape& shape : shapes()) paint_shape(painter, shape);
  }
  update();
}

// Renders only `area` anew: the base image there, then every shape that reaches into it, in
// list order. The pixels come out as a full render would make them. A pixelation there reads
// pixels beyond the area too, as they were at its turn, which only a full render gives.
void ImageEditorCanvas::redraw_region(const QRect& area) {
  const QRect clip = area & pixmap_.rect();
  if (clip.isEmpty()) return;
  for (const modern::Shape& shape : shapes())
    if (shape.type == ShapeType::pixelate && shape_bounds(shape, &pixmap_).intersects(clip))
      return redraw();
  end_live_stroke();
  {
    QPainter painter(&pixmap_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(clip.topLeft(), original_pixmap_, clip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const modern::Shape& shape : shapes())
      if (shape_bounds(shape, &pixmap_).intersects(clip)) paint_shape(painter, shape);
  }
  update_picture(clip);
}

bool ImageEditorCanvas::save(const QString& output_path) {
  const QByteArray format = QFileInfo(output_path).suffix().toLower().toLatin1();
  // The review screen, the reports and the animation order shots by modification time, so a
  // shot written over keeps the time it was taken at.
  const std::filesystem::path target = path_from_utf8(output_path.toStdString());
  std::error_code ec;
  const auto taken = std::filesystem::last_write_time(target, ec);
  const bool keep_time = !ec;
  QSaveFile file(output_path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format);
  const QImage picture = saved_picture();
  const QImage out =
      picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
  if (!writer.write(out)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  if (keep_time) {
    std::filesystem::last_write_time(target, taken, ec);
    if (ec)
      console::line("[EDIT] ERROR: could not keep the modification time of " + utf8_of(target) +
                    ": " + ec.message());
  }
  return true;
}

bool ImageEditorCanvas::shaping() const { return PREVIEW_TOOLS.contains(shape_tool_); }

bool ImageEditorCanvas::area_tool() const { return AREA_TOOLS.contains(shape_tool_); }

void ImageEditorCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = to_picture(event->position());
  drawing_ = true;
  press_point_ = last_point_ = pos;
  if (shape_tool_.isEmpty()) {
    current_stroke_points_ = {pos};
  } else if (shape_tool_ == "move") {
    selected_shape_index_ = _find_shape_at_point(shapes(), pos);
    picked_shape_index_ = selected_shape_index_;
    update();
  } else if (shape_tool_ == "text") {
    add_text_at(pos);
    drawing_ = false;
  } else if (shape_tool_ == "step") {
    add_step_at(pos);
    drawing_ = false;
  } else if (shape_tool_ == "crop") {
    set_pending_crop(area_between(pos, pos));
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

void ImageEditorCanvas::add_step_at(QPoint pos) {
  const int number = next_step_;
  append_shape(modern::Shape{.type = ShapeType::step,
                             .pos = pos,
                             .color = pen_color_,
                             .width = pen_width_,
                             .number = number});
  set_next_step_number(number + 1);
}

void ImageEditorCanvas::set_next_step_number(int number) {
  number = std::clamp(number, 1, MAX_STEP_NUMBER);
  if (number == next_step_) return;
  next_step_ = number;
  emit next_step_changed(number);
}

void ImageEditorCanvas::set_step_base(int highest_used) {
  step_base_ = std::clamp(highest_used, 0, MAX_STEP_NUMBER - 1);
  const std::vector<int> numbers = step_numbers();
  const int highest = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
  set_next_step_number(std::max(highest, step_base_) + 1);
}

std::vector<int> ImageEditorCanvas::step_numbers() const {
  std::vector<int> numbers;
  for (const modern::Shape& shape : shapes())
    if (shape.type == ShapeType::step) numbers.push_back(shape.number);
  return numbers;
}

void ImageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_) return;
  const QPoint pos = to_picture(event->position());
  // The release went elsewhere (a modal box opened mid-drag): the gesture ends where the
  // pointer was last seen with the button down, as that release would have ended it.
  if (!(event->buttons() & Qt::LeftButton)) {
    finish_gesture((shaping() || area_tool()) && preview_end_point_ ? *preview_end_point_
                                                                    : last_point_);
    return;
  }
  if (shape_tool_ == "move") {
    if (selected_shape_index_) move_selected(pos);
  } else if (shape_tool_.isEmpty()) {
    paint_live_segment(pos);
  } else if (shape_tool_ == "crop") {
    preview_end_point_ = pos;
    set_pending_crop(area_between(press_point_, pos));
  } else if (shaping() || area_tool()) {
    QRect dirty = preview_bounds();
    preview_end_point_ = pos;
    update(to_canvas(dirty | preview_bounds()));
  }
}

void ImageEditorCanvas::paint_live_segment(QPoint to) {
  current_stroke_points_.push_back(to);
  if (!stroke_painter_) stroke_painter_ = std::make_unique<QPainter>(&pixmap_);
  stroke_painter_->setPen(stroke_pen(drawing_mode_, pen_color_, pen_width_, transparency_));
  stroke_painter_->drawLine(last_point_, to);
  update_picture(segment_bounds(last_point_, to, pen_width_));
  last_point_ = to;
}

void ImageEditorCanvas::end_live_stroke() { stroke_painter_.reset(); }

void ImageEditorCanvas::move_selected(QPoint to) {
  const std::size_t index = *selected_shape_index_;
  const QRect before = shape_bounds(shapes()[index], &pixmap_);
  move_shape_by(history_.at(index), to - last_point_);
  last_point_ = to;
  redraw_region(before | shape_bounds(shapes()[index], &pixmap_));
}

void ImageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drawing_) return;
  finish_gesture(to_picture(event->position()));
}

void ImageEditorCanvas::finish_gesture(QPoint end) {
  end_live_stroke();
  if (shape_tool_.isEmpty()) {
    if (current_stroke_points_.size() > 1) {
      const QRect stroke = points_box(current_stroke_points_, pen_width_);
      history_.add(modern::Shape{.type = ShapeType::stroke,
                                 .tool = drawing_mode_,
                                 .points = std::exchange(current_stroke_points_, {}),
                                 .color = pen_color_,
                                 .width = pen_width_,
                                 .transparency = transparency_});
      redraw_region(stroke);  // the live segments give way to the finished stroke
    }
    current_stroke_points_.clear();
  } else if (shape_tool_ == "crop") {
    set_pending_crop(area_between(press_point_, end));
  } else if (auto shape = dragged_shape(end)) {
    append_shape(std::move(*shape));
  }
  if (shape_tool_ == "move") update();
  drawing_ = false;
  if (shaping() || area_tool()) update(to_canvas(preview_bounds()));
  preview_end_point_.reset();
  if (shape_tool_ == "move") selected_shape_index_.reset();
}

// The line, rectangle, circle, arrow, redaction or pixelation from the press point to
// `end`, in the current colour and width; absent for the other tools and for a redaction or
// pixelation of no area.
std::optional<modern::Shape> ImageEditorCanvas::dragged_shape(QPoint end) const {
  const QPoint start = press_point_;
  modern::Shape shape;
  if (shape_tool_ == "line" || shape_tool_ == "arrow") {
    shape.type = shape_tool_ == "line" ? ShapeType::line : ShapeType::arrow;
    shape.start = start;
    shape.end = end;
  } else if (shape_tool_ == "rectangle" || shape_tool_ == "circle") {
    shape.type = shape_tool_ == "rectangle" ? ShapeType::rectangle : ShapeType::circle;
    shape.rect = QRect(start, end);
  } else if (shape_tool_ == "redact" || shape_tool_ == "pixelate") {
    shape.rect = area_between(start, end);
    if (shape.rect.isEmpty()) return std::nullopt;
    shape.type = shape_tool_ == "redact" ? ShapeType::redact : ShapeType::pixelate;
    shape.seed = QRandomGenerator::global()->generate();
    shape.color = redact_color_;
    return shape;
  } else {
    return std::nullopt;
  }
  shape.color = pen_color_;
  shape.width = pen_width_;
  return shape;
}

// A shape added on top changes only the pixels it paints, so it is painted over the working
// image as it is, which a full render would give too.
void ImageEditorCanvas::append_shape(modern::Shape shape) {
  end_live_stroke();
  history_.add(std::move(shape));
  paint_on_top(shapes().back());
}

void ImageEditorCanvas::paint_on_top(const modern::Shape& shape) {
  {
    QPainter painter(&pixmap_);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_shape(painter, shape);
  }
  picked_shape_index_.reset();
  update_picture(shape_bounds(shape, &pixmap_));
}

bool ImageEditorCanvas::apply_crop() {
  const QRect shown = picture_area();
  const QString refusal = crop_refusal(pending_crop_, shown);
  if (!refusal.isEmpty()) {
    console::line("[EDIT] " + refusal.toStdString());
    emit message(refusal);
    return false;
  }
  const QRect area = crop_result(*pending_crop_, shown);
  end_gesture();
  history_.add(modern::Shape{.type = ShapeType::crop, .rect = area});
  shapes_changed();
  update();
  emit message(QString("Cropped to %1 x %2 pixels; Undo brings the whole picture back.")
                   .arg(area.width())
                   .arg(area.height()));
  return true;
}

void ImageEditorCanvas::set_pending_crop(std::optional<QRect> area) {
  const bool was = pending_crop_.has_value();
  if (area == pending_crop_) return;
  pending_crop_ = area;
  update();
  if (was != pending_crop_.has_value()) emit crop_pending_changed(pending_crop_.has_value());
}

QRect ImageEditorCanvas::preview_bounds() const {
  if (!preview_end_point_) return {};
  auto shape = dragged_shape(*preview_end_point_);
  return shape ? shape_bounds(*shape, &pixmap_) : QRect();
}

void ImageEditorCanvas::paint_preview(QPainter& painter) const {
  QColor color = tool_color();
  color.setAlpha(150);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, pen_width_, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  const QPoint start = press_point_, end = *preview_end_point_;
  if (shape_tool_ == "line") {
    painter.drawLine(start, end);
  } else if (shape_tool_ == "rectangle") {
    painter.drawRect(QRect(start, end));
  } else if (shape_tool_ == "circle") {
    painter.drawEllipse(QRect(start, end));
  } else if (shape_tool_ == "arrow") {
    painter.drawLine(start, end);
    _draw_arrowhead(painter, start, end, color, pen_width_);
  } else if (shape_tool_ == "redact" || shape_tool_ == "pixelate") {
    const QColor fill = shape_tool_ == "redact" ? color : QColor(128, 128, 128, 150);
    painter.setPen(QPen(fill, 1.0 / zoom_, Qt::DashLine));
    painter.fillRect(area_between(start, end),
                     QBrush(fill, shape_tool_ == "redact" ? Qt::SolidPattern : Qt::Dense5Pattern));
    painter.drawRect(QRectF(area_between(start, end)));
  }
}

// The picture pixels of the canvas area `area`: one to one at 100 %, otherwise scaled, smooth
// when shrunk and pixel for pixel when enlarged, where the user edits single pixels.
void ImageEditorCanvas::paint_picture(QPainter& painter, const QRect& area) const {
  const QRect picture = picture_area();
  if (zoom_ == 1.0) {
    painter.drawImage(area.topLeft(), pixmap_, area.translated(picture.topLeft()));
    return;
  }
  const QRectF wanted = picture_transform().inverted().mapRect(QRectF(area));
  const QRect source = wanted.toAlignedRect() & picture;
  if (source.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
  painter.drawImage(picture_transform().mapRect(QRectF(source)), pixmap_, QRectF(source));
}

void ImageEditorCanvas::paint_overlays(QPainter& painter) const {
  painter.setTransform(picture_transform());
  if (drawing_ && preview_end_point_ &&
      (shaping() || shape_tool_ == "redact" || shape_tool_ == "pixelate"))
    paint_preview(painter);
  if (pending_crop_) paint_crop_overlay(painter, *pending_crop_, picture_area(), 1.0 / zoom_);
  if (picked_shape_index_ && *picked_shape_index_ < shapes().size() && shape_tool_ == "move") {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(PICK_COLOR, 1.5 / zoom_, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(shape_bounds(shapes()[*picked_shape_index_], &pixmap_)));
  }
}

void ImageEditorCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  // A zoom that gives no whole canvas pixel leaves a strip past the picture's last pixel.
  const QRect drawn = picture_transform().mapRect(QRectF(picture_area())).toAlignedRect();
  if (!drawn.contains(area)) painter.fillRect(area, CANVAS_BACKGROUND);
  paint_picture(painter, area);
  paint_overlays(painter);
}

}  // namespace clickory::modern
