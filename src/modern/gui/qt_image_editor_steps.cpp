#include "modern/gui/qt_image_editor_steps.h"

#include <QWidget>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "common/console.h"
#include "common/utf8_path.h"
#include "modern/gui/qt_preview_card.h"
#include "modern/gui/qt_preview_edit.h"
#include "util/sidecar.h"

namespace clickory::modern {

namespace {

std::filesystem::path as_path(const QString& path) { return path_from_utf8(path.toStdString()); }

const QtPreviewEditScreen* review_screen_of(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (auto* screen = qobject_cast<const QtPreviewEditScreen*>(widget)) return screen;
  return nullptr;
}

std::vector<int> step_markers_or_none(const QString& image_path) {
  try {
    return util::read_step_markers(as_path(image_path));
  } catch (const std::exception& e) {
    console::line(std::string("[EDIT] Step markers of this shot ignored: ") + e.what());
    return {};
  }
}

}  // namespace

QStringList previous_review_shots(const QWidget* parent, const QString& image_path) {
  QStringList shots;
  const QtPreviewEditScreen* screen = review_screen_of(parent);
  if (!screen) return shots;
  for (const ScreenshotPreviewFrame* frame : screen->screenshot_frames) {
    const QString path = QString::fromStdString(frame->screenshot_path);
    if (path == image_path) return shots;
    shots << path;
  }
  return {};  // not on this screen: nothing is known to come before it
}

int highest_step_marker(const QStringList& shots) {
  int highest = 0;
  for (const QString& shot : shots)
    for (int number : step_markers_or_none(shot)) highest = std::max(highest, number);
  return highest;
}

std::vector<int> recorded_step_markers(const QString& image_path) {
  return step_markers_or_none(image_path);
}

void record_step_markers(const QString& image_path, const std::vector<int>& numbers) {
  try {
    util::write_step_markers(as_path(image_path), numbers);
  } catch (const std::exception& e) {
    console::line(std::string("[EDIT] ERROR: could not keep the step markers: ") + e.what());
  }
}

}  // namespace clickory::modern
