#include "modern/gui/qt_preview_viewer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "common/utf8_path.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "modern/styles/fonts.h"
#include "modern/styles/painted.h"

namespace clickory::modern {
namespace {

const QColor GROUND(0x21, 0x25, 0x29);
const QColor CAPTION_TEXT(0xf8, 0xf9, 0xfa);

}  // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureView::set_picture(QImage picture) {
  picture_ = std::move(picture);
  text_.clear();
  update();
}

void PictureView::set_text(const QString& text) {
  picture_ = QImage();
  text_ = text;
  update();
}

QRect PictureView::picture_rect() const {
  if (picture_.isNull()) return {};
  QSize size = picture_.size();
  // Decoded to fit the screen; a smaller window still shows all of it.
  if (size.width() > width() || size.height() > height())
    size.scale(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), GROUND);
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture_rect(), picture_);
    return;
  }
  painter.setPen(CAPTION_TEXT);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

ScreenshotViewer::ScreenshotViewer(std::vector<std::string> paths, size_t index, QWidget* parent)
    : QDialog(parent), paths_(std::move(paths)) {
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, GROUND);
  setPalette(ground);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  view_ = new PictureView(this);
  layout->addWidget(view_, 1);
  caption_ = new QLabel(this);
  caption_->setFont(create_font("label"));
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setContentsMargins(10, 8, 10, 10);
  set_text_look(caption_, CAPTION_TEXT);
  layout->addWidget(caption_);
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  show_step(std::min(index, paths_.empty() ? 0 : paths_.size() - 1));
}

void ScreenshotViewer::show_step(size_t index) {
  if (index >= paths_.size()) return;
  index_ = index;
  const std::string name = utf8_of(path_from_utf8(paths_[index]).filename());
  const QString step = QString("Step %1 of %2").arg(index + 1).arg(paths_.size());
  setWindowTitle("Clickory - " + step + ": " + QString::fromStdString(name));
  caption_->setText(step + "   ·   " + QString::fromStdString(name) +
                    QString::fromUtf8("   ·   ← → previous and next shot, Esc closes"));
  // Decoded for the whole screen, not the window as it is now: it is about to fill it.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  QSize bounds = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
  bounds.rheight() -= caption_->sizeHint().height();
  if (std::optional<QImage> picture = decode_picture_within(path_from_utf8(paths_[index]), bounds))
    view_->set_picture(std::move(*picture));
  else
    view_->set_text("Failed to load screenshot");
}

void ScreenshotViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      if (index_ > 0) show_step(index_ - 1);
      return;
    case Qt::Key_Right:
      show_step(index_ + 1);
      return;
    case Qt::Key_Home:
      show_step(0);
      return;
    case Qt::Key_End:
      if (!paths_.empty()) show_step(paths_.size() - 1);
      return;
    default:
      QDialog::keyPressEvent(event);  // Escape closes
  }
}

}  // namespace clickory::modern
