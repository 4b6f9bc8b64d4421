#include "preview_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "modern/gui/qt_preview_card.h"

namespace clickory::testing {

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)), timer_(new QTimer()) {
  QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
  timer_->start(10);
}

ModalScript::~ModalScript() {
  delete timer_;
  EXPECT_TRUE(done()) << (steps_.size() - next_) << " modal window(s) never opened";
}

void ModalScript::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (done() || !modal || modal->property("clickory_answered").toBool() || !modal->isVisible()) return;
  modal->setProperty("clickory_answered", true);
  steps_[next_++](modal);
}

void click(QWidget* widget) {
  QPoint centre = widget->rect().center();
  QTest::mousePress(widget, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, centre);
}

QRect indicator_rect(QCheckBox* box) {
  box->ensurePolished();
  if (auto* mark = qobject_cast<modern::CustomCheckBox*>(box)) return mark->indicator_rect();
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
}

void toggle(QCheckBox* box) {
  QPoint centre = indicator_rect(box).center();
  QTest::mousePress(box, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(box, Qt::LeftButton, {}, centre);
}

QPushButton* button_with_text(QWidget* parent, const QString& text) {
  for (QPushButton* button : parent->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

ModalScript::Step answer_box(int button, BoxSeen* seen) {
  return [button, seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
    if (seen) {
      *seen = {box->windowTitle(), box->text(),
               box->defaultButton() ? static_cast<int>(box->standardButton(box->defaultButton())) : 0};
    }
    click(box->button(static_cast<QMessageBox::StandardButton>(button)));
  };
}

WallTime session_start() {
  auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  return now - std::chrono::hours(1);
}

void set_modified(const std::filesystem::path& file, WallTime start, double offset_seconds) {
  auto when = start + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(offset_seconds));
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

}  // namespace clickory::testing
