#include "modern/gui/qt_preview_card.h"

#include <cxxabi.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <typeinfo>

#include "common/console.h"
#include "common/utf8_path.h"
#include "modern/gui/qt_image_editor.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "modern/styles/fonts.h"
#include "modern/styles/painted.h"
#include "util/sidecar.h"

namespace clickory::modern {
namespace {

const ButtonColors EDIT_COLOURS{QColor(0x1E, 0x3A, 0x8A), QColor(0x1e, 0x40, 0xaf),
                                QColor(0x1e, 0x3a, 0x70)};
const ButtonColors DELETE_COLOURS{QColor(0xdc, 0x35, 0x45), QColor(0xc8, 0x23, 0x33),
                                  QColor(0xbd, 0x21, 0x30)};
const BoxLook DESCRIPTION_LOOK{QColor(0xf8, 0xf9, 0xfa), QColor(0xde, 0xe2, 0xe6), 1, 4, 10};
const QColor MUTED_TEXT(0x6c, 0x75, 0x7d);
const QColor EDITED_TEXT(0x28, 0xa7, 0x45);
const QColor MARKED_TEXT(0x00, 0x7b, 0xff);
const QColor MARK_GREEN(0x28, 0xa7, 0x45);
const QColor MARK_BORDER(0x49, 0x50, 0x57);
const QColor STEP_TEXT(0x1E, 0x3A, 0x8A);

EditorLauncher& editor_launcher_override() {
  static EditorLauncher launcher;
  return launcher;
}

std::chrono::milliseconds& description_save_pause() {
  static std::chrono::milliseconds pause = ScreenshotPreviewFrame::DESCRIPTION_SAVE_PAUSE;
  return pause;
}

EditorOutcome run_image_editor(const QString& image_path, QWidget* parent) {
  console::line("[EDIT] Creating ImageEditorDialog...");
  ImageEditorDialog dialog(image_path, parent);
  console::line("[EDIT] Executing dialog...");
  int result = dialog.exec();
  return {result, dialog.edited};
}

QPushButton* make_button(const QString& text, const ButtonColors& colours, int height,
                         QWidget* parent) {
  auto* button = new FlatButton(text, colours, QMargins(10, 5, 10, 5), parent);
  button->setFont(create_font("label_small"));
  button->setFixedHeight(height);
  return button;
}

}  // namespace

std::string failure_kind(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : typeid(e).name();
  std::free(name);
  return text;
}

CustomCheckBox::CustomCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setAttribute(Qt::WA_Hover);  // the indicator's border turns green under the mouse
}

QRect CustomCheckBox::indicator_rect() const {
  return QRect(PADDING, (height() - INDICATOR) / 2, INDICATOR, INDICATOR);
}

QSize CustomCheckBox::sizeHint() const {
  QFontMetrics metrics(font());
  int width = PADDING + INDICATOR + SPACING + metrics.horizontalAdvance(text()) + PADDING;
  return {width, std::max(INDICATOR, metrics.height()) + 2 * PADDING};
}

QSize CustomCheckBox::minimumSizeHint() const { return sizeHint(); }

// The indicator and its text answer the mouse, as the whole line reads as one control.
bool CustomCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void CustomCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect box = indicator_rect();
  const bool checked = isChecked();
  QColor border = checked || underMouse() ? MARK_GREEN : MARK_BORDER;
  painter.setPen(QPen(border, 2));
  painter.setBrush(checked ? MARK_GREEN : QColor(Qt::white));
  painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 3, 3);
  if (checked) {
    auto at = [&](double fx, double fy) {
      return QPointF(box.x() + fx * box.width(), box.y() + fy * box.height());
    };
    painter.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(at(0.25, 0.5), at(0.45, 0.7));
    painter.drawLine(at(0.45, 0.7), at(0.75, 0.3));
  }
  QRect text_area = rect().adjusted(box.right() + 1 + SPACING, 0, -PADDING, 0);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, text());
  if (shows_focus(this)) {
    painter.setPen(QPen(MARK_BORDER, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    QRect bounds =
        painter.fontMetrics().boundingRect(text_area, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawRect(QRectF(bounds).adjusted(-1.5, -0.5, 1.5, 0.5));
  }
}

ScreenshotPreviewFrame::ScreenshotPreviewFrame(const std::string& screenshot_path,
                                               const std::string& extracted_text, QWidget* parent)
    : ScreenshotPreviewFrame(screenshot_path, extracted_text, false, parent) {}

ScreenshotPreviewFrame::ScreenshotPreviewFrame(const std::string& screenshot_path,
                                               const std::string& extracted_text,
                                               bool already_edited, QWidget* parent)
    : QWidget(parent),
      screenshot_path(screenshot_path),
      load_cancelled_(std::make_shared<std::atomic<bool>>(false)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(15);
  row->addWidget(_build_left_column());
  row->addWidget(_build_right_column(extracted_text));
  saved_edited_ = already_edited;
  if (already_edited) {
    is_edited = true;
    _update_status();
  }
  _start_thumbnail_load();
}

ScreenshotPreviewFrame::~ScreenshotPreviewFrame() {
  load_cancelled_->store(true);
  description_edit->removeEventFilter(this);
  if (description_save_pending()) save_description();
}

void ScreenshotPreviewFrame::set_editor_launcher(EditorLauncher launcher) {
  editor_launcher_override() = std::move(launcher);
}

void ScreenshotPreviewFrame::set_description_save_pause(std::chrono::milliseconds pause) {
  description_save_pause() =
      pause > std::chrono::milliseconds::zero() ? pause : DESCRIPTION_SAVE_PAUSE;
}

bool ScreenshotPreviewFrame::description_save_pending() const {
  return description_timer_->isActive();
}

void ScreenshotPreviewFrame::save_description() {
  description_timer_->stop();
  std::string text = description_edit->toPlainText().toStdString();
  if (text == saved_description_ && is_edited == saved_edited_) return;
  try {
    util::write_sidecar_description(path_from_utf8(screenshot_path), text, is_edited);
    saved_description_ = std::move(text);
    saved_edited_ = is_edited;
    save_failing_ = false;
  } catch (const std::exception& e) {
    if (!save_failing_)
      console::line("[PREVIEW ERROR] Could not save the description of " +
                    utf8_of(path_from_utf8(screenshot_path).filename()) + ": " + e.what() +
                    " (it stays in the card)");
    save_failing_ = true;
  }
}

// Leaving the description box saves it at once; the pause is only for typing.
bool ScreenshotPreviewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == description_edit && event->type() == QEvent::FocusOut) save_description();
  return QWidget::eventFilter(watched, event);
}

QFrame* ScreenshotPreviewFrame::_build_left_column() {
  auto* frame = new BoxFrame(PANEL_LOOK, this);
  auto* column = new QVBoxLayout(frame);
  thumbnail_label = new ThumbnailLabel(frame);
  thumbnail_label->setAlignment(Qt::AlignCenter);
  thumbnail_label->setToolTip("Click to view it large");
  connect(thumbnail_label, &ThumbnailLabel::clicked, this, [this] { emit view_requested(this); });
  column->addWidget(thumbnail_label);

  auto* name = new BoxLabel(PANEL_LOOK, frame);
  name->setText(QString::fromStdString(utf8_of(path_from_utf8(screenshot_path).filename())));
  name->setFont(create_font("label_small"));
  set_text_look(name, MUTED_TEXT);
  name->setAlignment(Qt::AlignCenter);
  column->addWidget(name);

  auto* edit = make_button(QStringLiteral("✏️ Edit Image"), EDIT_COLOURS, 35, frame);
  connect(edit, &QPushButton::clicked, this, &ScreenshotPreviewFrame::_edit_image);
  column->addWidget(edit);
  return frame;
}

QWidget* ScreenshotPreviewFrame::_build_right_column(const std::string& extracted_text) {
  auto* container = new QWidget(this);
  auto* column = new QVBoxLayout(container);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* top = new QHBoxLayout();
  step_label = new QLabel(container);
  step_label->setFont(create_font("label"));
  set_text_look(step_label, STEP_TEXT, true);
  top->addWidget(step_label);
  top->addStretch();
  auto* remove = make_button(QStringLiteral("🗑️ Delete"), DELETE_COLOURS, 30, container);
  remove->setMinimumWidth(80);
  connect(remove, &QPushButton::clicked, this, &ScreenshotPreviewFrame::_on_delete_clicked);
  top->addWidget(remove);
  column->addLayout(top);

  // Initial values are set before the handlers attach, so they do not count as changes.
  mark_checkbox = new CustomCheckBox("Include in Export", container);
  mark_checkbox->setFont(create_font("label"));
  mark_checkbox->setChecked(true);
  connect(mark_checkbox, &QCheckBox::stateChanged, this, &ScreenshotPreviewFrame::_on_mark_changed);
  column->addWidget(mark_checkbox);

  status_label = new QLabel("Not edited", container);
  status_label->setFont(create_font("label_small"));
  set_text_look(status_label, MUTED_TEXT);
  column->addWidget(status_label);

  auto* caption = new QLabel("Description / Extracted Text:", container);
  caption->setFont(create_font("label"));
  column->addWidget(caption);

  description_edit = new BoxTextEdit(DESCRIPTION_LOOK, container);
  description_edit->setFont(QFont("Segoe UI", 10));
  description_edit->setPlaceholderText("Add description or edit extracted text...");
  description_edit->setMinimumHeight(200);
  description_edit->setMaximumHeight(400);
  description_edit->setMinimumWidth(400);
  // Tab moves on to the next control, as in any form; a tab character is rarely meant here.
  description_edit->setTabChangesFocus(true);
  if (!extracted_text.empty())
    description_edit->setPlainText(QString::fromStdString(extracted_text));
  saved_description_ = description_edit->toPlainText().toStdString();
  connect(description_edit, &QTextEdit::textChanged, this,
          &ScreenshotPreviewFrame::_on_text_changed);
  description_edit->installEventFilter(this);
  description_timer_ = new QTimer(this);
  description_timer_->setSingleShot(true);
  description_timer_->setInterval(description_save_pause());
  connect(description_timer_, &QTimer::timeout, this, &ScreenshotPreviewFrame::save_description);
  // The box takes the height beside the picture, up to its maximum; the rest stays empty.
  column->addWidget(description_edit, 1);
  column->addStretch();
  return container;
}

void ScreenshotPreviewFrame::_start_thumbnail_load() {
  thumbnail_pending_ = true;
  thumbnail_label->setText("Loading screenshot...");
  auto cancelled = load_cancelled_;
  decode_thumbnail_async(path_from_utf8(screenshot_path), this, cancelled,
                         [this, cancelled](std::optional<Thumbnail> thumb) {
                           if (cancelled->load()) return;
                           _show_thumbnail(thumb);
                           thumbnail_pending_ = false;
                           emit thumbnail_loaded();
                         });
}

void ScreenshotPreviewFrame::_show_thumbnail(const std::optional<Thumbnail>& thumb) {
  if (thumb)
    thumbnail_label->set_thumbnail(*thumb);
  else
    thumbnail_label->setText("Failed to load screenshot");
}

ScreenshotRecord ScreenshotPreviewFrame::get_data() const {
  return {screenshot_path, description_edit->toPlainText().toStdString(), is_marked, is_edited};
}

void ScreenshotPreviewFrame::set_step(size_t number, size_t total) {
  step_label->setText(QString("Step %1 of %2").arg(number).arg(total));
}

int ScreenshotPreviewFrame::thumbnail_width_for(int card_width) {
  // The picture takes a little over half of what the row leaves beside the description's
  // least width, in steps, so that dragging the window's edge does not re-lay every card at
  // each pixel.
  constexpr int STEP = 40;
  const int spare = card_width - 15 - 2 * PANEL_LOOK.inset() - 2 * 11 - 400;
  const int wanted = std::clamp(spare * 11 / 20, THUMBNAIL_WIDTH, MAX_SHOWN_THUMBNAIL_WIDTH);
  return wanted / STEP * STEP;
}

void ScreenshotPreviewFrame::set_thumbnail_width(int width) {
  thumbnail_label->set_display_width(width);
  // The description grows with the picture beside it: more of a long text shows.
  const int picture_height = width * 9 / 16;
  description_edit->setMaximumHeight(std::max(400, picture_height + 90));
}

void ScreenshotPreviewFrame::_on_mark_changed(int state) {
  is_marked = state == Qt::Checked;
  _update_status();
}

void ScreenshotPreviewFrame::_on_text_changed() {
  description_timer_->start();
  is_edited = true;
  _update_status();
  emit edited(QString::fromStdString(screenshot_path));
}

void ScreenshotPreviewFrame::_on_delete_clicked() { emit deleted(this); }

void ScreenshotPreviewFrame::_update_status() {
  QStringList parts;
  if (is_edited) parts << QStringLiteral("✓ Edited");
  parts << (is_marked ? QStringLiteral("✓ Marked for export") : QStringLiteral("✗ Not included"));
  status_label->setText(parts.join(" | "));
  if (is_edited)
    set_text_look(status_label, EDITED_TEXT, true);
  else if (is_marked)
    set_text_look(status_label, MARKED_TEXT, true);
  else
    set_text_look(status_label, MUTED_TEXT);
}

void ScreenshotPreviewFrame::_edit_image() {
  console::line("[EDIT] Opening image editor for: " + screenshot_path);
  try {
    const EditorLauncher& launch = editor_launcher_override();
    QString path = QString::fromStdString(screenshot_path);
    EditorOutcome outcome = launch ? launch(path, this) : run_image_editor(path, this);
    console::line("[EDIT] Dialog result: " + std::to_string(outcome.result) +
                  ", edited: " + (outcome.edited ? "True" : "False"));
    if (outcome.result == QDialog::Accepted && outcome.edited) _reload_after_edit();
  } catch (const std::exception& e) {
    console::line("[EDIT] ERROR: " + failure_kind(e) + ": " + e.what());
    console::line("  in ScreenshotPreviewFrame::_edit_image (" + screenshot_path + ")");
  }
}

void ScreenshotPreviewFrame::_reload_after_edit() {
  std::optional<Thumbnail> thumb = decode_packed_thumbnail(path_from_utf8(screenshot_path));
  if (!thumb) return;
  // A first decode still under way would show the picture from before the edit.
  load_cancelled_->store(true);
  load_cancelled_ = std::make_shared<std::atomic<bool>>(false);
  thumbnail_pending_ = false;
  _show_thumbnail(thumb);
  is_edited = true;
  _update_status();
  save_description();  // the edited mark, so that the next review knows
  emit edited(QString::fromStdString(screenshot_path));
  console::line("[EDIT] Screenshot reloaded and marked as edited");
}

}  // namespace clickory::modern
