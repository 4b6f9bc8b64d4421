#pragma once
// The image editor: a modal window in which the user annotates one screenshot and saves it
// over its file.

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <vector>

#include "modern/gui/qt_image_editor_canvas.h"
#include "modern/gui/qt_image_editor_sensitive.h"

template <typename T>
class QFutureWatcher;

class QBoxLayout;
class QHBoxLayout;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QScrollArea;

namespace clickory::modern {

class EditorZoom;

class ImageEditorDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds the editor on `image_path`. When the image cannot be loaded it shows the reason in
  // an "Error" box at once, and exec() then returns Rejected without showing the editor.
  explicit ImageEditorDialog(const QString& image_path, QWidget* parent = nullptr);

  int exec() override;

  // Set by a successful save, right before the dialog closes as accepted.
  bool edited = false;

  const QString& image_path() const { return image_path_; }
  ImageEditorCanvas* canvas() const { return canvas_; }
  QPushButton* color_btn() const { return color_btn_; }
  QSpinBox* width_spin() const { return width_spin_; }
  QSpinBox* transparency_spin() const { return transparency_spin_; }
  QButtonGroup* drawing_mode_group() const { return drawing_mode_group_; }
  QButtonGroup* shape_tool_group() const { return shape_tool_group_; }
  QSpinBox* step_spin() const { return step_spin_; }
  QLabel* zoom_label() const { return zoom_label_; }
  QLabel* status_label() const { return status_label_; }
  QPushButton* crop_button() const { return crop_btn_; }
  QPushButton* find_text_button() const { return find_text_btn_; }
  // Whether a search for sensitive text runs.
  bool finding_text() const;
  EditorZoom* zoom() const { return zoom_; }

  // The shots before this one in the review (found on the review screen the editor was
  // opened from, if any); the first step marker takes the number after their highest.
  void set_previous_shots(const QStringList& shots);

  // What Find Sensitive Text runs (tests give their own; the OCR finder by default).
  void set_text_search(TextSearch search) { text_search_ = std::move(search); }

  static QString _get_tool_button_style();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* build_toolbar();
  void add_mode_buttons(QHBoxLayout* row);
  void add_shape_buttons(QHBoxLayout* row);
  void add_color_controls(QHBoxLayout* row);
  void add_spin_boxes(QHBoxLayout* row);
  void add_edit_buttons(QHBoxLayout* row);
  void add_find_text_button(QHBoxLayout* row);
  QWidget* build_canvas_area();
  QWidget* build_bottom_row();
  QPushButton* tool_button(const QString& text, const QFont& font, const QString& tooltip,
                           QButtonGroup* group);
  QSpinBox* spin_group(QHBoxLayout* row, const QString& label, int minimum, int maximum, int value);
  void add_step_box(QHBoxLayout* row);
  void add_view_controls(QHBoxLayout* row);
  void install_shortcuts();
  void add_tool_key(QAbstractButton* button, QChar key);
  void set_swatch(const QColor& color);
  void show_status(const QString& text);

  void _use_marker();
  void _choose_color();
  void _set_quick_color(int r, int g, int b);
  void _clear_all();
  void _save_changes();
  void _apply_crop();
  void _find_sensitive_text();
  void _propose_redactions();
  void keep_step_numbers();

  QString image_path_;
  bool load_failed_ = false;
  ImageEditorCanvas* canvas_ = nullptr;
  QPushButton* color_btn_ = nullptr;
  QSpinBox* width_spin_ = nullptr;
  QSpinBox* transparency_spin_ = nullptr;
  QButtonGroup* drawing_mode_group_ = nullptr;
  QButtonGroup* shape_tool_group_ = nullptr;
  QSpinBox* step_spin_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* crop_btn_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  EditorZoom* zoom_ = nullptr;
  std::vector<int> recorded_steps_;  // drawn into the shot by earlier saves
  QPushButton* find_text_btn_ = nullptr;
  TextSearch text_search_ = ocr_text_search();
  // The search under way; it belongs to this window, so a result never outlives it.
  QFutureWatcher<TextSearchOutcome>* text_watcher_ = nullptr;
};

}  // namespace clickory::modern
