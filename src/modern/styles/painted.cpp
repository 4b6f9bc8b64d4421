#include "modern/styles/painted.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace clickory::modern {
namespace {

QFont semibold(QFont font) {
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

void paint_box(QWidget* widget, const BoxLook& look) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the path: inset by half its width so the border's outer edge and
  // its corner radius are those of the widget.
  const qreal half = look.border_width / 2.0;
  QRectF area = QRectF(widget->rect()).adjusted(half, half, -half, -half);
  painter.setPen(look.border_width > 0 ? QPen(look.border, look.border_width) : QPen(Qt::NoPen));
  painter.setBrush(look.fill);
  painter.drawRoundedRect(area, look.radius - half, look.radius - half);
}

bool shows_focus(const QWidget* widget) {
  return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void set_text_look(QWidget* widget, const QColor& colour, bool bold) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
  QFont font = widget->font();
  font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
  widget->setFont(font);
}

FlatButton::FlatButton(const QString& text, ButtonColors colors, QMargins padding, QWidget* parent)
    : QPushButton(text, parent), colors_(std::move(colors)), padding_(padding) {
  setCursor(Qt::PointingHandCursor);
  setAutoDefault(false);  // Return must never press a button the user did not choose
  setAttribute(Qt::WA_Hover);  // repaint on entering and leaving
}

QColor FlatButton::current_colour() const {
  if (isDown() && colors_.pressed) return *colors_.pressed;
  if (underMouse() || isDown()) return colors_.hover;
  return colors_.background;
}

QSize FlatButton::sizeHint() const {
  QFontMetrics metrics(semibold(font()));
  QSize label(metrics.horizontalAdvance(text()), metrics.height());
  return label.grownBy(padding_).expandedTo(minimumSize());
}

QSize FlatButton::minimumSizeHint() const { return sizeHint(); }

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QColor fill = current_colour();
  if (!isEnabled()) fill.setAlphaF(0.6);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  if (shows_focus(this)) {
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
  }
  painter.setFont(semibold(font()));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

BoxTextEdit::BoxTextEdit(const BoxLook& look, QWidget* parent) : QTextEdit(parent), look_(look) {
  setFrameShape(QFrame::NoFrame);
  // The text area sits inside the border and padding.
  setViewportMargins(look.inset(), look.inset(), look.inset(), look.inset());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, look.fill);
  setPalette(palette);
}

bool BoxTextEdit::event(QEvent* event) {
  // Paint events of the box itself (not of the text area inside it).
  if (event->type() == QEvent::Paint) {
    paint_box(this, look_);
    return true;
  }
  return QTextEdit::event(event);
}

}  // namespace clickory::modern
