#pragma once
// Helpers for the preview screen's tests: answering modal windows from a timer, finding
// buttons by text, and capture folders with files of chosen modification times.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include "common/clock.h"

namespace clickory::testing {

// Answers the modal windows that open from now on, one step per window, in order: each
// step gets the next new active modal widget. Steps left over when destroyed fail the test.
class ModalScript {
 public:
  using Step = std::function<void(QWidget* modal)>;
  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript();
  bool done() const { return next_ >= steps_.size(); }

 private:
  void poll();
  std::vector<Step> steps_;
  size_t next_ = 0;
  class QTimer* timer_;
};

// A press and release of the left button in the middle of the widget.
void click(QWidget* widget);

// Where the check box draws its indicator, and a click in its middle.
QRect indicator_rect(QCheckBox* box);
void toggle(QCheckBox* box);

// The push button of `parent` with exactly this text; fails the test when there is none.
QPushButton* button_with_text(QWidget* parent, const QString& text);

// A step that clicks the message box's button and records its title, text and default button.
struct BoxSeen {
  QString title;
  QString text;
  int default_button = 0;
};
ModalScript::Step answer_box(int button, BoxSeen* seen = nullptr);

// A whole-second moment an hour ago, so modification times can sit on both sides of it.
WallTime session_start();

// Sets the file's modification time to `start` plus `offset_seconds`.
void set_modified(const std::filesystem::path& file, WallTime start, double offset_seconds);

}  // namespace clickory::testing
