#pragma once
// Widgets that paint the front end's looks themselves instead of through style sheets.
// A style sheet on a widget or any of its ancestors gives every widget below it a parsed
// copy of the rules and slower polishing; lists of hundreds of cards can't afford that.

#include <optional>

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QTextEdit>

namespace clickory::modern {

// A box with a rounded border around its contents.
struct BoxLook {
  QColor fill;
  QColor border;
  int border_width = 1;
  int radius = 4;
  int padding = 0;  // between the border and the contents

  int inset() const { return border_width + padding; }
};

// The white panels of the preview cards.
inline const BoxLook PANEL_LOOK{QColor(0xff, 0xff, 0xff), QColor(0xde, 0xe2, 0xe6), 2, 8, 10};

void paint_box(QWidget* widget, const BoxLook& look);

// Whether the widget shows its keyboard focus: it has the focus, and the user moved the
// focus with the keyboard (a click gives focus without the mark, as the platform styles do).
bool shows_focus(const QWidget* widget);

// Text colour (and, with `semibold`, weight) of a label without a style sheet.
void set_text_look(QWidget* widget, const QColor& colour, bool semibold = false);

struct ButtonColors {
  QColor background;
  QColor hover;
  std::optional<QColor> pressed;  // absent: pressing keeps the hover colour
};

// A rounded push button in one colour with white semibold text; no default button ever.
class FlatButton : public QPushButton {
  Q_OBJECT

 public:
  FlatButton(const QString& text, ButtonColors colors, QMargins padding, QWidget* parent = nullptr);

  // The colour the button is painted in right now.
  QColor current_colour() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ButtonColors colors_;
  QMargins padding_;
};

// A widget painted as a box, what it holds inside the border and padding.
template <class Base>
class Boxed : public Base {
 public:
  explicit Boxed(const BoxLook& look, QWidget* parent = nullptr) : Base(parent), look_(look) {
    Base::setContentsMargins(look.inset(), look.inset(), look.inset(), look.inset());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    paint_box(this, look_);
    Base::paintEvent(event);
  }

 private:
  BoxLook look_;
};

using BoxFrame = Boxed<QFrame>;
using BoxLabel = Boxed<QLabel>;

// A text box in a rounded box of its own colour, the text inset by the padding.
class BoxTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit BoxTextEdit(const BoxLook& look, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  BoxLook look_;
};

}  // namespace clickory::modern
