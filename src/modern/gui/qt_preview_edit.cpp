#include "modern/gui/qt_preview_edit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>

#include "common/console.h"
#include "common/time_format.h"
#include "common/utf8_path.h"
#include "modern/gui/qt_preview_edit_animation.h"
#include "modern/gui/qt_preview_edit_delete.h"
#include "modern/gui/qt_preview_viewer.h"
#include "modern/styles/fonts.h"
#include "modern/styles/painted.h"
#include "platform/file_names.h"
#include "util/image_list.h"
#include "util/sidecar.h"
#include "util/text.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> PREVIEW_EXTS = {".png", ".jpg", ".jpeg"};

std::string local_time_text(WallTime t) { return format_local_time(t, "%Y-%m-%d %H:%M:%S.%f"); }

bool name_ends_with(const std::string& name, std::string_view ext) {
  if (platform::file_names_ignore_case()) return util::to_lower(name).ends_with(ext);
  return name.ends_with(ext);
}

struct FoundImage {
  fs::path path;
  WallTime modified;
};

std::vector<fs::path> entries_ending_in(const fs::path& dir, std::string_view ext) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (name_ends_with(utf8_of(entry.path().filename()), ext)) found.push_back(entry.path());
  return found;
}

WallTime modification_time(const fs::path& file) {
  auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  return std::chrono::time_point_cast<WallTime::duration>(sys);
}

struct ButtonLook {
  const char* text;
  const char* font_role;
  int height;
  int min_width;
  ButtonColors colours;
};

QPushButton* make_button(const ButtonLook& look) {
  QMargins padding = look.height == 35 ? QMargins(10, 5, 10, 5) : QMargins(20, 10, 20, 10);
  auto* button = new FlatButton(QString::fromUtf8(look.text), look.colours, padding);
  button->setFont(create_font(look.font_role));
  button->setFixedHeight(look.height);
  button->setMinimumWidth(look.min_width);
  return button;
}

const ButtonLook SELECT_ALL{
    "✓ Select All", "label_small", 35, 100, {"#28a745", "#218838", QColor("#1e7e34")}};
const ButtonLook DESELECT_ALL{
    "✗ Deselect All", "label_small", 35, 110, {"#dc3545", "#c82333", QColor("#bd2130")}};
const ButtonLook CANCEL{"✖ Cancel", "button", 50, 130, {"#6c757d", "#5a6268", std::nullopt}};
const ButtonLook EXPORT_MARKED{
    "📄 Export Marked Only", "button", 50, 200, {"#1E3A8A", "#1e40af", std::nullopt}};
const ButtonLook EXPORT_ALL{
    "📄 Export All", "button", 50, 150, {"#DC2626", "#B91C1C", std::nullopt}};
const ButtonLook EXPORT_ANIMATION{
    "🎬 Export as Animation", "button", 50, 190, {"#7C3AED", "#6D28D9", QColor("#5B21B6")}};

}  // namespace

std::vector<fs::path> list_session_screenshots(const fs::path& capture_dir,
                                               WallTime session_start_time) {
  std::vector<fs::path> candidates;
  for (std::string_view ext : PREVIEW_EXTS) {
    std::vector<fs::path> found = entries_ending_in(capture_dir, ext);
    console::line("[PREVIEW] Found " + std::to_string(found.size()) + " " + std::string(ext) +
                  " files");
    candidates.insert(candidates.end(), found.begin(), found.end());
  }
  console::line("[PREVIEW] Total screenshots found: " + std::to_string(candidates.size()));

  std::vector<FoundImage> kept;
  for (const fs::path& file : candidates) {
    WallTime modified = modification_time(file);
    console::line("[PREVIEW] Screenshot: " + utf8_of(file.filename()) + ", time: " +
                  local_time_text(modified) + ", session: " + local_time_text(session_start_time));
    if (modified >= session_start_time) kept.push_back({file, modified});
  }
  console::line("[PREVIEW] Screenshots after time filter: " + std::to_string(kept.size()));

  std::vector<fs::path> files;
  for (FoundImage& image : kept) files.push_back(std::move(image.path));
  std::vector<fs::path> ordered;
  auto older = [&](std::size_t a, std::size_t b) { return kept[a].modified < kept[b].modified; };
  for (std::size_t i : util::capture_order(files, older)) ordered.push_back(files[i]);
  return ordered;
}

QtPreviewEditScreen::QtPreviewEditScreen(const std::string& capture_dir,
                                         WallTime session_start_time, QWidget* parent)
    : QDialog(parent), capture_dir(capture_dir), session_start_time(session_start_time) {
  setWindowTitle("Clickory - Preview & Edit Screenshots");
  setMinimumSize(1000, 600);
  resize(1200, 800);
  setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_build_header());
  layout->addWidget(_build_content());
  layout->addWidget(_build_footer());
  _load_screenshots();
}

QWidget* QtPreviewEditScreen::_build_header() {
  auto* header = new QFrame();
  header->setFixedHeight(100);
  header->setStyleSheet("QFrame { background-color: #DC2626; }");
  auto* layout = new QVBoxLayout(header);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(3);
  layout->setContentsMargins(10, 10, 10, 10);
  auto* title = new QLabel("Preview & Edit Screenshots");
  QFont font("Segoe UI", 20);
  font.setBold(true);
  title->setFont(font);
  title->setStyleSheet("color: white; background: transparent;");
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  return header;
}

QWidget* QtPreviewEditScreen::_build_content() {
  auto* scroll = new QScrollArea();
  scroll_area_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page colour comes from the palette: a style sheet here would reach every card below.
  QPalette page = scroll->palette();
  page.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
  scroll->setPalette(page);
  scroll->viewport()->setAutoFillBackground(true);
  auto* content = new QWidget();
  content->setAutoFillBackground(true);
  content_layout_ = new QVBoxLayout(content);
  // The page grows with its cards at once; otherwise the cards added in a turn of the event
  // loop are squeezed into the old height until the scroll area catches up.
  content_layout_->setSizeConstraint(QLayout::SetMinimumSize);
  content_layout_->setContentsMargins(20, 20, 20, 20);
  content_layout_->setSpacing(20);
  info_label = new QLabel("Loading screenshots...");
  info_label->setFont(create_font("label"));
  info_label->setStyleSheet("color: #6c757d; padding: 10px;");
  content_layout_->addWidget(info_label);
  content_layout_->addStretch();
  scroll->setWidget(content);
  return scroll;
}

QWidget* QtPreviewEditScreen::_build_footer() {
  auto* footer = new QFrame();
  footer->setStyleSheet(
      "QFrame { background-color: #ffffff; border-top: 2px solid #dee2e6; padding: 20px; }");
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(20, 20, 20, 20);
  row->setSpacing(15);

  auto* left = new QVBoxLayout();
  left->setSpacing(8);
  stats_label = new QLabel("Total: 0 screenshots | Marked: 0 | Edited: 0");
  stats_label->setFont(create_font("label"));
  stats_label->setStyleSheet("color: #495057;");
  left->addWidget(stats_label);
  auto* selection = new QHBoxLayout();
  selection->setSpacing(15);
  QPushButton* select_all = make_button(SELECT_ALL);
  QPushButton* deselect_all = make_button(DESELECT_ALL);
  connect(select_all, &QPushButton::clicked, this, &QtPreviewEditScreen::_select_all);
  connect(deselect_all, &QPushButton::clicked, this, &QtPreviewEditScreen::_deselect_all);
  selection->addWidget(select_all);
  selection->addWidget(deselect_all);
  selection->addStretch();
  left->addLayout(selection);
  row->addLayout(left);
  row->addStretch();

  QPushButton* cancel = make_button(CANCEL);
  QPushButton* marked = make_button(EXPORT_MARKED);
  QPushButton* all = make_button(EXPORT_ALL);
  QPushButton* animation = make_button(EXPORT_ANIMATION);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(marked, &QPushButton::clicked, this, &QtPreviewEditScreen::_export_marked);
  connect(all, &QPushButton::clicked, this, &QtPreviewEditScreen::_export_all);
  connect(animation, &QPushButton::clicked, this, &QtPreviewEditScreen::_export_animation);
  for (QPushButton* button : {cancel, marked, all, animation}) row->addWidget(button);
  return footer;
}

void QtPreviewEditScreen::_load_screenshots() {
  console::line("[PREVIEW] Loading screenshots from: " + capture_dir);
  console::line("[PREVIEW] Session start time: " + local_time_text(session_start_time));
  try {
    std::error_code ec;
    if (!fs::is_directory(path_from_utf8(capture_dir), ec)) {
      console::line("[PREVIEW] Capture directory does not exist: " + capture_dir);
      info_label->setText(
          QString::fromStdString("Capture directory '" + capture_dir + "' not found."));
      return;
    }
    std::vector<fs::path> images =
        list_session_screenshots(path_from_utf8(capture_dir), session_start_time);
    if (images.empty()) {
      console::line("[PREVIEW] No screenshots found in this session");
      info_label->setText("No screenshots found in this session.");
      return;
    }
    content_layout_->removeWidget(info_label);
    delete info_label;
    info_label = nullptr;
    images_ = std::move(images);
    while (cards_made_ < images_.size() && cards_made_ < FIRST_CARDS) _add_next_card();
  } catch (const std::exception& e) {
    console::line(std::string("[PREVIEW ERROR] ") + e.what());
    console::line("  " + failure_kind(e) + " in QtPreviewEditScreen::_load_screenshots");
    if (info_label)
      info_label->setText(QString::fromUtf8("Error loading screenshots: ") +
                          QString::fromUtf8(e.what()));
    return;
  }
  if (images_.empty()) return;
  if (cards_made_ == images_.size()) {
    _load_next_cards();
    return;
  }
  // The rest are made between events, so the screen shows at once and stays responsive.
  load_timer_ = new QTimer(this);
  connect(load_timer_, &QTimer::timeout, this, &QtPreviewEditScreen::_load_next_cards);
  rest_waiting_ = true;
  QTimer::singleShot(FIRST_THUMBNAILS_WAIT, this, &QtPreviewEditScreen::_start_loading_rest);
}

void QtPreviewEditScreen::_start_loading_rest() {
  if (!rest_waiting_) return;
  rest_waiting_ = false;
  load_timer_->start(0);
}

// One slice of the remaining cards per turn of the event loop, short enough that input and
// painting never wait long; the last turn ends the loading as the first one would have.
void QtPreviewEditScreen::_load_next_cards() {
  using namespace std::chrono;
  const auto until = steady_clock::now() + milliseconds(15);
  while (cards_made_ < images_.size() && steady_clock::now() < until) _add_next_card();
  if (cards_made_ < images_.size()) {
    _update_stats();
    return;
  }
  if (load_timer_) load_timer_->stop();
  if (images_.empty()) return;
  console::line("[PREVIEW] Successfully loaded " + std::to_string(images_.size()) + " screenshots");
  images_.clear();
  cards_made_ = 0;
  _update_stats();
  if (!thumbnails_pending()) emit thumbnails_loaded();
}

void QtPreviewEditScreen::finish_loading() {
  while (cards_made_ < images_.size()) _add_next_card();
  _load_next_cards();
}

void QtPreviewEditScreen::_add_next_card() {
  const size_t i = cards_made_++;
  try {
    console::line("[PREVIEW] Loading screenshot " + std::to_string(i + 1) + "/" +
                  std::to_string(images_.size()) + ": " + utf8_of(images_[i].filename()));
    _add_card(images_[i]);
  } catch (const std::exception& e) {
    // As when every card was made at once: the loading stops, the cards made so far stay.
    console::line(std::string("[PREVIEW ERROR] ") + e.what());
    console::line("  " + failure_kind(e) + " in QtPreviewEditScreen::_load_screenshots");
    images_.clear();
    cards_made_ = 0;
    if (load_timer_) load_timer_->stop();
    _number_steps();
  }
}

void QtPreviewEditScreen::_add_card(const fs::path& image) {
  std::string path = utf8_of(path_from_utf8(capture_dir) / image.filename());
  auto* card = new ScreenshotPreviewFrame(path, util::read_sidecar_text(image),
                                          util::read_sidecar_edited(image));
  card->set_step(screenshot_frames.size() + 1, _step_total() + 1);
  card->set_thumbnail_width(thumbnail_width_);
  connect(card, &ScreenshotPreviewFrame::view_requested, this, &QtPreviewEditScreen::_view);
  connect(card, &ScreenshotPreviewFrame::edited, this, &QtPreviewEditScreen::_update_stats);
  connect(card->mark_checkbox, &QCheckBox::stateChanged, this, &QtPreviewEditScreen::_update_stats);
  connect(card, &ScreenshotPreviewFrame::deleted, this, &QtPreviewEditScreen::_on_delete);
  connect(card, &ScreenshotPreviewFrame::thumbnail_loaded, this,
          &QtPreviewEditScreen::_on_thumbnail_loaded);
  content_layout_->insertWidget(content_layout_->count() - 1, card);
  screenshot_frames.push_back(card);
}

// The cards on screen and those still to be made, in the screen's order.
size_t QtPreviewEditScreen::_step_total() const {
  return screenshot_frames.size() + (images_.size() - cards_made_);
}

std::vector<std::string> QtPreviewEditScreen::_step_paths() const {
  std::vector<std::string> paths;
  for (const ScreenshotPreviewFrame* card : screenshot_frames)
    paths.push_back(card->screenshot_path);
  for (size_t i = cards_made_; i < images_.size(); ++i)
    paths.push_back(utf8_of(path_from_utf8(capture_dir) / images_[i].filename()));
  return paths;
}

void QtPreviewEditScreen::_number_steps() {
  const size_t total = _step_total();
  for (size_t i = 0; i < screenshot_frames.size(); ++i)
    screenshot_frames[i]->set_step(i + 1, total);
}

void QtPreviewEditScreen::_view(ScreenshotPreviewFrame* card) {
  auto it = std::find(screenshot_frames.begin(), screenshot_frames.end(), card);
  if (it == screenshot_frames.end()) return;
  ScreenshotViewer viewer(_step_paths(), static_cast<size_t>(it - screenshot_frames.begin()), this);
  viewer.exec();
}

void QtPreviewEditScreen::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!scroll_area_) return;  // a resize while the window is still being built
  const int width = ScreenshotPreviewFrame::thumbnail_width_for(content_width());
  if (width == thumbnail_width_) return;
  thumbnail_width_ = width;
  for (ScreenshotPreviewFrame* card : screenshot_frames) card->set_thumbnail_width(width);
}

int QtPreviewEditScreen::content_width() const {
  const QMargins margins = content_layout_->contentsMargins();
  return scroll_area_->viewport()->width() - margins.left() - margins.right();
}

bool QtPreviewEditScreen::thumbnails_pending() const {
  if (cards_made_ < images_.size()) return true;
  return std::any_of(screenshot_frames.begin(), screenshot_frames.end(),
                     [](const ScreenshotPreviewFrame* card) { return card->thumbnail_pending(); });
}

void QtPreviewEditScreen::done(int result) {
  rest_waiting_ = false;
  if (load_timer_) load_timer_->stop();
  for (ScreenshotPreviewFrame* card : screenshot_frames) card->save_description();
  QDialog::done(result);
}

void QtPreviewEditScreen::_on_thumbnail_loaded() {
  if (rest_waiting_ &&
      std::none_of(screenshot_frames.begin(), screenshot_frames.end(),
                   [](const ScreenshotPreviewFrame* card) { return card->thumbnail_pending(); }))
    _start_loading_rest();
  if (!thumbnails_pending()) emit thumbnails_loaded();
}

void QtPreviewEditScreen::_update_stats() {
  auto count = [&](bool ScreenshotPreviewFrame::*flag) {
    return std::count_if(screenshot_frames.begin(), screenshot_frames.end(),
                         [flag](const ScreenshotPreviewFrame* card) { return card->*flag; });
  };
  stats_label->setText(QString("Total: %1 screenshots | Marked: %2 | Edited: %3")
                           .arg(screenshot_frames.size())
                           .arg(count(&ScreenshotPreviewFrame::is_marked))
                           .arg(count(&ScreenshotPreviewFrame::is_edited)));
}

void QtPreviewEditScreen::_select_all() {
  finish_loading();
  for (ScreenshotPreviewFrame* card : screenshot_frames) card->mark_checkbox->setChecked(true);
  console::line("[PREVIEW] Selected all " + std::to_string(screenshot_frames.size()) +
                " screenshots");
  _update_stats();
}

void QtPreviewEditScreen::_deselect_all() {
  finish_loading();
  for (ScreenshotPreviewFrame* card : screenshot_frames) card->mark_checkbox->setChecked(false);
  console::line("[PREVIEW] Deselected all screenshots");
  _update_stats();
}

void QtPreviewEditScreen::_on_delete(ScreenshotPreviewFrame* card) {
  QString name = QString::fromStdString(utf8_of(path_from_utf8(card->screenshot_path).filename()));
  auto answer = QMessageBox::question(this, "Delete Screenshot",
                                      "Are you sure you want to delete this screenshot?\n\n" + name,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  auto it = std::find(screenshot_frames.begin(), screenshot_frames.end(), card);
  if (it == screenshot_frames.end()) return;
  card->save_description();  // now, so that nothing writes the sidecar again once it is gone
  if (!remove_screenshot_files(this, card->screenshot_path)) return;
  it = std::find(screenshot_frames.begin(), screenshot_frames.end(), card);
  if (it == screenshot_frames.end()) return;
  screenshot_frames.erase(it);
  content_layout_->removeWidget(card);
  // The card is still inside its own button's click; let Qt destroy it once that returns.
  card->hide();
  card->deleteLater();
  _number_steps();
  _update_stats();
}

std::vector<ScreenshotRecord> QtPreviewEditScreen::_records(bool marked_only) {
  finish_loading();
  std::vector<ScreenshotRecord> records;
  for (const ScreenshotPreviewFrame* card : screenshot_frames)
    if (!marked_only || card->is_marked) records.push_back(card->get_data());
  return records;
}

void QtPreviewEditScreen::_export_marked() {
  std::vector<ScreenshotRecord> records = _records(true);
  if (records.empty()) {
    QMessageBox::warning(this, "No Screenshots Selected",
                         "Please mark at least one screenshot for export.");
    return;
  }
  export_data = std::move(records);
  export_mode = "marked";
  accept();
}

void QtPreviewEditScreen::_export_all() {
  std::vector<ScreenshotRecord> records = _records(false);
  if (records.empty()) {
    QMessageBox::warning(this, "No Screenshots", "No screenshots available to export.");
    return;
  }
  export_data = std::move(records);
  export_mode = "all";
  accept();
}

void QtPreviewEditScreen::_export_animation() {
  std::vector<ScreenshotRecord> records = _records(true);
  if (records.empty()) {
    QMessageBox::warning(this, "No Screenshots Selected",
                         "Please mark at least one screenshot to export as animation.");
    return;
  }
  run_animation_export(this, records, capture_dir);
}

std::pair<std::vector<ScreenshotRecord>, std::optional<std::string>>
QtPreviewEditScreen::get_export_data() const {
  return {export_data, export_mode};
}

PreviewResult show_preview_edit_screen(const std::string& capture_dir,
                                       WallTime session_start_time) {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "clickory";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process, like the program's own
  }
  QtPreviewEditScreen screen(capture_dir, session_start_time);
  if (screen.exec() != QDialog::Accepted) return {std::nullopt, std::nullopt};
  auto [records, mode] = screen.get_export_data();
  return {std::move(records), std::move(mode)};
}

}  // namespace clickory::modern
