#pragma once
// One screenshot of the preview-and-edit screen as a card: thumbnail, name, Edit Image,
// Delete, the export mark, a status line and the description.

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/screenshot_record.h"

class QLabel;
class QTextEdit;
class QTimer;

namespace clickory::modern {

class ThumbnailLabel;
struct Thumbnail;

// The C++ type of a failure, readable, for the console lines that report it.
std::string failure_kind(const std::exception& e);

// The check box of the export mark, painted without a style sheet: a large rounded
// indicator, grey-bordered white when clear, green with a white tick when checked, its
// border green under the mouse.
class CustomCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  static constexpr int INDICATOR = 28;  // 24 inside a 2-pixel border
  static constexpr int PADDING = 5;
  static constexpr int SPACING = 8;

  explicit CustomCheckBox(const QString& text, QWidget* parent = nullptr);

  QRect indicator_rect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};

// How a run of the image editor ended: the dialog's result code and its `edited` flag.
struct EditorOutcome {
  int result = QDialog::Rejected;
  bool edited = false;
};
// Runs the image editor modally on one file; the real one opens ImageEditorDialog.
using EditorLauncher = std::function<EditorOutcome(const QString& image_path, QWidget* parent)>;

class ScreenshotPreviewFrame : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenshotPreviewFrame(const std::string& screenshot_path,
                                  const std::string& extracted_text = {},
                                  QWidget* parent = nullptr);
  // A card whose description the user already edited in an earlier review (as its sidecar
  // says): it starts edited.
  ScreenshotPreviewFrame(const std::string& screenshot_path, const std::string& extracted_text,
                         bool already_edited, QWidget* parent = nullptr);
  ~ScreenshotPreviewFrame() override;

  // The card's record: path as given, the whole description, the two flags now.
  ScreenshotRecord get_data() const;

  // Whether the thumbnail is still being decoded (it arrives on the UI thread later).
  bool thumbnail_pending() const { return thumbnail_pending_; }

  // Replaces the editor for every card (nullptr restores the real one). Tests only.
  static void set_editor_launcher(EditorLauncher launcher);

  // How long typing must pause before the description goes to the image's sidecar.
  static constexpr std::chrono::milliseconds DESCRIPTION_SAVE_PAUSE{700};
  // Changes that pause for cards made from now on (a zero or negative value restores the
  // usual one). Tests only.
  static void set_description_save_pause(std::chrono::milliseconds pause);

  // Writes the description and its edited state to the sidecar now if they differ from what
  // is there; a failure gives one "[PREVIEW ERROR]" line and both stay in the card.
  void save_description();
  // Whether typed text still waits for its pause to end.
  bool description_save_pending() const;

  // Shows the card's place in the capture ("Step 3 of 20").
  void set_step(size_t number, size_t total);

  // The width a card `card_width` pixels wide shows its thumbnail at: 400 in a window of the
  // usual size, more in a larger one, up to MAX_SHOWN_THUMBNAIL_WIDTH.
  static int thumbnail_width_for(int card_width);
  static constexpr int MAX_SHOWN_THUMBNAIL_WIDTH = 720;
  // Shows the thumbnail that wide and lets the description grow beside it.
  void set_thumbnail_width(int width);

  const std::string screenshot_path;
  bool is_marked = true;
  bool is_edited = false;
  CustomCheckBox* mark_checkbox = nullptr;
  ThumbnailLabel* thumbnail_label = nullptr;
  QLabel* status_label = nullptr;
  QLabel* step_label = nullptr;
  QTextEdit* description_edit = nullptr;

 signals:
  void edited(const QString& screenshot_path);
  void deleted(clickory::modern::ScreenshotPreviewFrame* card);
  void thumbnail_loaded();
  // The user clicked the thumbnail to see the picture large.
  void view_requested(clickory::modern::ScreenshotPreviewFrame* card);

 private:
  QFrame* _build_left_column();
  QWidget* _build_right_column(const std::string& extracted_text);
  void _start_thumbnail_load();
  void _show_thumbnail(const std::optional<Thumbnail>& thumb);
  void _on_mark_changed(int state);
  void _on_text_changed();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void _on_delete_clicked();
  void _update_status();
  void _edit_image();
  void _reload_after_edit();

  std::shared_ptr<std::atomic<bool>> load_cancelled_;
  bool thumbnail_pending_ = false;
  QTimer* description_timer_ = nullptr;
  std::string saved_description_;  // as the sidecar holds it
  bool saved_edited_ = false;      // as the sidecar holds it
  bool save_failing_ = false;      // said once; said again only after a save succeeded
};

}  // namespace clickory::modern
