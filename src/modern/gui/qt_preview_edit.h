#pragma once
// The preview-and-edit screen: one card per screenshot of the current capture, to mark,
// describe, annotate, delete and export.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "common/clock.h"
#include "modern/gui/qt_preview_card.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "util/screenshot_record.h"

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace clickory::modern {

// What the screen hands back: the records to export and the mode ("marked" or "all"), or
// both absent when the user closed it without exporting.
using PreviewResult =
    std::pair<std::optional<std::vector<ScreenshotRecord>>, std::optional<std::string>>;

// Opens the screen modally (without a parent window) over the images of capture_dir that are
// not older than session_start_time, and returns once it has closed. Creates the Qt
// application object if the process has none yet.
PreviewResult show_preview_edit_screen(const std::string& capture_dir, WallTime session_start_time);

// The images of `capture_dir` to review in capture order (the files whose names carry no
// capture time by modification time): names ending in ".png", ".jpg",
// ".jpeg" (by the platform's case rule), modified at or after `session_start_time`. Writes
// the loading lines to the console; raises filesystem_error when a file cannot be examined.
std::vector<std::filesystem::path> list_session_screenshots(const std::filesystem::path& capture_dir,
                                                            WallTime session_start_time);

class QtPreviewEditScreen : public QDialog {
  Q_OBJECT

 public:
  QtPreviewEditScreen(const std::string& capture_dir, WallTime session_start_time, QWidget* parent = nullptr);

  // The records and mode set by an export button; empty and absent until then.
  std::pair<std::vector<ScreenshotRecord>, std::optional<std::string>> get_export_data() const;

  // Whether some card is still to be made or still waits for its thumbnail.
  bool thumbnails_pending() const;

  // How many cards are made before the screen first shows: more than a screenful. The rest
  // follow a few at a time while the screen is open, in order.
  static constexpr size_t FIRST_CARDS = 4;
  // The rest wait until the first cards show their thumbnails, so that making them does not
  // slow those down; never longer than this.
  static constexpr std::chrono::milliseconds FIRST_THUMBNAILS_WAIT{400};
  // Makes every card not yet made (an export or select-all needs them all).
  void finish_loading();

  // The width of the cards' row, inside the page's margins.
  int content_width() const;

  // However the screen closes (an export, Cancel, Escape, the window button), every
  // description typed is in its sidecar first.
  void done(int result) override;

  const std::string capture_dir;
  const WallTime session_start_time;
  std::vector<ScreenshotPreviewFrame*> screenshot_frames;
  std::vector<ScreenshotRecord> export_data;
  std::optional<std::string> export_mode;
  QLabel* info_label = nullptr;
  QLabel* stats_label = nullptr;

 signals:
  // Every card has its thumbnail (or its failure text).
  void thumbnails_loaded();

 protected:
  // Cards and thumbnails grow with the window.
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* _build_header();
  QWidget* _build_content();
  QWidget* _build_footer();
  void _load_screenshots();
  void _start_loading_rest();
  void _load_next_cards();
  void _add_next_card();
  void _add_card(const std::filesystem::path& image);
  void _on_thumbnail_loaded();
  size_t _step_total() const;
  std::vector<std::string> _step_paths() const;
  void _number_steps();
  void _view(ScreenshotPreviewFrame* card);
  void _update_stats();
  void _select_all();
  void _deselect_all();
  void _on_delete(ScreenshotPreviewFrame* card);
  std::vector<ScreenshotRecord> _records(bool marked_only);
  void _export_marked();
  void _export_all();
  void _export_animation();

  QVBoxLayout* content_layout_ = nullptr;
  QScrollArea* scroll_area_ = nullptr;
  int thumbnail_width_ = THUMBNAIL_WIDTH;
  // The images whose cards are still to be made, and how many were made already.
  std::vector<std::filesystem::path> images_;
  size_t cards_made_ = 0;
  QTimer* load_timer_ = nullptr;
  bool rest_waiting_ = false;  // the first cards are made, the rest not yet started
};

}  // namespace clickory::modern
