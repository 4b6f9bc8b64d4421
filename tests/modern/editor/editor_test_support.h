#pragma once
// Helpers for the image editor tests: input images, an independent reader of what the editor
// wrote, answers to modal windows and mouse gestures.

#include <QColor>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clickory::modern::testing {

inline const QColor RED(255, 0, 0), WHITE(255, 255, 255);

// Writes a `size` image filled with `fill` in the format of the file's extension.
void write_image(const std::filesystem::path& path, QSize size, const QColor& fill = Qt::white);

std::string read_bytes(const std::filesystem::path& path);

// A file as Pillow sees it.
struct PillowView {
  std::string format, mode;  // "PNG" / "RGB", "JPEG", "WEBP", ...
  int width = 0, height = 0;
  std::vector<std::array<int, 3>> pixels;  // RGB at the asked points, in order
};
PillowView read_with_pillow(const std::filesystem::path& path, const std::vector<QPoint>& points);

// Whether an RGB triple is within `tolerance` of `expected` in every channel.
bool near(const std::array<int, 3>& rgb, const QColor& expected, int tolerance = 12);

// What a modal window showed before it was answered.
struct ModalSeen {
  bool answered = false;
  QString title, text;
};

// Polls from a timer for the next modal window that `answer` takes (it returns true once it
// has answered it) and gives up after ten seconds; the caller then opens the window.
std::shared_ptr<ModalSeen> answer_modal(std::function<bool(QWidget*, ModalSeen&)> answer);
// A message box answered with its button `button` (QMessageBox::StandardButton), or closed
// with the window's close button when `button` is 0.
std::shared_ptr<ModalSeen> answer_message_box(int button);
// The text input dialog, confirmed with `text` or cancelled.
std::shared_ptr<ModalSeen> answer_text_dialog(const QString& text, bool confirm = true);
// The colour dialog, confirmed with `color` or cancelled.
std::shared_ptr<ModalSeen> answer_color_dialog(const QColor& color, bool confirm = true);

// A left-button press at the first point, moves through the others and the release at the
// last one.
void drag(QWidget* widget, const std::vector<QPoint>& path);
void click_at(QWidget* widget, QPoint point);

// The push button of `root` with this tool tip or, failing that, this text.
QPushButton* find_button(QWidget* root, const QString& tooltip_or_text);

}  // namespace clickory::modern::testing
