#include "modern/gui/qt_launcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizePolicy>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <thread>

#include "common/console.h"
#include "common/utf8_path.h"
#include "launcher/product.h"
#include "launcher/resources.h"
#include "modern/gui/qt_busy_cursor.h"
#include "modern/styles/colors.h"
#include "modern/styles/fonts.h"
#include "modes/desktop_mode.h"
#include "platform/app_identity.h"
#include "tracker/capture_folder.h"
#include "tracker/screenshot.h"
#include "util/custom_exporter.h"
#include "util/message_boxes.h"
#include "util/session_exporter.h"
#include "web/web_mode.h"

namespace clickory::modern {
namespace {

constexpr const char* TITLE = launcher::MAIN_WINDOW_TITLE;
constexpr const char* FOOTER = launcher::FOOTER_TEXT;
using launcher::APP_USER_MODEL_ID;
constexpr const char* START_DESKTOP_MODE = "\U0001F5A5\uFE0F  Start Desktop Mode";
constexpr const char* STOP_DESKTOP_MODE = "\u23F9  Stop Desktop Mode";
constexpr const char* START_WEB_MODE = "\U0001F310  Start Web Mode";
constexpr const char* STOP_WEB_MODE = "\u23F9  Stop Web Mode";
constexpr const char* WEB_MODE_STARTED_TEXT =
    "Web mode is running in the background.\n\n"
    "It waits for a WebDriver session (chromedriver, geckodriver, ...) to start, then captures "
    "every browser window that opens after that, whenever its page changes.\n\n"
    "To stop web mode, press \"\u23F9  Stop Web Mode\".";

// A text font first, so that letters keep it and only the pictograms come from the colour
// emoji font; with the emoji font alone in the fallback chain, a monochrome symbol font
// would win if one is installed. The build names the system's emoji font: Windows' GDI font
// engine cannot read the bitmap-only colour fonts of Linux.
const QStringList PICTOGRAM_FAMILIES = {"Segoe UI", "DejaVu Sans", CLICKORY_EMOJI_FAMILY};

struct ActionButton {
  const char* text;  // "&" doubled: a single one would mark a keyboard shortcut
  const char* background;
  const char* hover;
  const char* pressed;
  void (QtMainWindow::*handler)();
};

const std::array<ActionButton, 4> ACTION_BUTTONS = {{
    {START_DESKTOP_MODE, "#DC2626", "#B91C1C", "#991010", &QtMainWindow::_launch_desktop_mode},
    {START_WEB_MODE, "#DC2626", "#B91C1C", "#991010", &QtMainWindow::_launch_web_mode},
    {"\U0001F50D  Preview && Edit Screenshots", "#28a745", "#218838", "#1e7e34",
     &QtMainWindow::_preview_and_edit},
    {"\U0001F4C4  Export Report", "#1E3A8A", "#1e40af", "#1e3a70", &QtMainWindow::_export_report},
}};

struct ModeRadio {
  int id;
  const char* text;
  const char* tool_tip;
  const char* mode;
};

const std::array<ModeRadio, 3> MODE_RADIOS = {{
    {1, "Focused Window Only", "Capture only the active window", "focused"},
    {2, "Entire Screen", "Capture the full screen", "always"},
    {3, "No Screenshots", "Disable screenshot capture", "none"},
}};

const char* const CARD_STYLE = R"(
QGroupBox {
    background-color: white;
    border: 1px solid #e0e0e0;
    border-radius: 4px;
    margin-top: 12px;
    padding: 15px;
    font-weight: 600;
    color: #212529;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    padding: 0 8px;
    color: #212529;
    background-color: white;
}
QGroupBox QLabel {
    color: #212529;
    background-color: transparent;
}
QGroupBox QRadioButton {
    color: #212529;
    background-color: transparent;
}
QGroupBox QCheckBox {
    color: #212529;
    background-color: transparent;
}
QGroupBox QLineEdit {
    background-color: #f8f9fa;
    color: #212529;
    border: 1px solid #dee2e6;
    border-radius: 4px;
    padding: 8px 12px;
}
QGroupBox QComboBox {
    background-color: #f8f9fa;
    color: #212529;
    border: 1px solid #dee2e6;
    border-radius: 4px;
    padding: 8px 12px;
}
)";

const char* const BROWSE_STYLE = R"(
QPushButton {
    background-color: #495057;
    color: white;
    border: none;
    border-radius: 4px;
    padding: 8px 15px;
    font-weight: 600;
}
QPushButton:hover {
    background-color: #6c757d;
}
QPushButton:pressed {
    background-color: #343a40;
}
)";

QString action_button_style(const ActionButton& b) {
  return QString(R"(
QPushButton {
    background-color: %1;
    color: white;
    border: none;
    border-radius: 4px;
    padding: 12px 20px;
    font-size: 11pt;
    font-weight: 600;
    font-family: 'Segoe UI', 'DejaVu Sans', ')" CLICKORY_EMOJI_FAMILY R"(';
}
QPushButton:hover {
    background-color: %2;
}
QPushButton:pressed {
    background-color: %3;
}
)")
      .arg(b.background, b.hover, b.pressed);
}

QString to_qt(const std::string& text) { return QString::fromStdString(text); }

// Runs `work` on a new detached thread; a failure ends only that thread, with a console line.
void start_detached(const std::string& what, std::function<void()> work,
                    std::function<void()> after = nullptr) {
  std::thread([what, work = std::move(work), after = std::move(after)] {
    try {
      work();
    } catch (const std::exception& e) {
      console::line("[ERROR] " + what + " stopped: " + e.what());
    } catch (...) {
      console::line("[ERROR] " + what + " stopped: unknown failure");
    }
    if (after) after();
  }).detach();
}

// Qt's dialogs separate with "/" on every system; the fields show the system's own form.
QString choose_folder(QWidget* parent, const QString& caption, const QString& start) {
  return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(parent, caption, start));
}

QString choose_save_path(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter) {
  return QDir::toNativeSeparators(QFileDialog::getSaveFileName(parent, caption, start, filter));
}

}  // namespace

MainWindowServices default_main_window_services() {
  return {
      .desktop_mode = modes::start_desktop_mode_for,
      .web_mode = web::start_web_mode,
      .stop_desktop_mode = modes::stop_desktop_mode,
      .stop_web_modes = web::stop_all_web_modes,
      .desktop_mode_status = modes::desktop_mode_status,
      .web_mode_status = web::web_mode_status,
      .export_summary =
          [](const std::string& capture_dir, const std::optional<std::string>& name, bool cover) {
            util::export_session_summary(capture_dir, name, false, "qwen2-vl", std::nullopt, "",
                                         cover);
          },
      .export_word_report =
          [](const std::vector<ScreenshotRecord>& records, const std::string& capture_dir,
             const std::optional<std::string>& name, bool cover) {
            return util::export_with_descriptions(records, capture_dir, name, cover);
          },
      .preview_edit = show_preview_edit_screen,
      .choose_folder = choose_folder,
      .choose_save_path = choose_save_path,
  };
}

QtMainWindow::QtMainWindow(MainWindowServices services) : services_(std::move(services)) {
  tracker::set_screenshot_mode("focused");
  setWindowTitle(TITLE);
  setMinimumSize(800, 600);
  resize(950, 750);
  setStyleSheet(get_stylesheet());
  _set_window_icon();
  _center_window();
  _create_ui();
  _widen_to_fit_content();
}

void QtMainWindow::_set_window_icon() {
  try {
    const std::filesystem::path ico = launcher::get_resource_path("clickory.ico");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ico, ec)) return;
    setWindowIcon(QIcon(to_qt(utf8_of(ico))));
    platform::set_app_user_model_id(APP_USER_MODEL_ID);
  } catch (...) {
    // The window works without its icon.
  }
}

void QtMainWindow::_center_window() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->geometry().center());
  move(frame.topLeft());
}

// Where the system's fonts are larger than the ones the layout was drawn for, the cards and
// the row of buttons need more than the initial size; the window then opens wide and tall
// enough to show them whole (within the screen) instead of behind a scroll bar.
void QtMainWindow::_widen_to_fit_content() {
  auto* scroll = centralWidget() ? centralWidget()->findChild<QScrollArea*>() : nullptr;
  if (scroll == nullptr || scroll->widget() == nullptr) return;
  centralWidget()->ensurePolished();
  scroll->widget()->ensurePolished();
  const QSize content = scroll->widget()->minimumSizeHint();
  int needed_width = content.width() + scroll->verticalScrollBar()->sizeHint().width();
  // Everything around the scroll area (the header) plus the content at its full height.
  int needed_height = centralWidget()->minimumSizeHint().height() -
                      scroll->minimumSizeHint().height() + content.height();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    needed_width = std::min(needed_width, available.width());
    // The title bar and frame take their share of the screen's height too.
    needed_height =
        std::min(needed_height, available.height() - (frameGeometry().height() - height()));
  }
  const QSize size(std::max(width(), needed_width), std::max(height(), needed_height));
  if (size == this->size()) return;
  resize(size);
  _center_window();
}

void QtMainWindow::_create_ui() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_create_header());

  auto* scroll = new QScrollArea(central);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet("QScrollArea { background-color: #f5f5f5; }");
  auto* content = new QWidget(scroll);
  content->setStyleSheet("background-color: #f5f5f5;");
  auto* content_layout = new QVBoxLayout(content);
  content_layout->setContentsMargins(40, 20, 40, 20);
  content_layout->setSpacing(8);
  content_layout->addWidget(_create_screenshot_card());
  content_layout->addWidget(_create_paths_card());
  content_layout->addWidget(_create_action_buttons());
  content_layout->addWidget(_create_recording_line());
  content_layout->addWidget(_create_footer());
  content_layout->addStretch();
  scroll->setWidget(content);
  layout->addWidget(scroll);
  setCentralWidget(central);
}

QWidget* QtMainWindow::_create_header() {
  auto* header = new QFrame(this);
  header->setObjectName("header");
  header->setStyleSheet(
      "QFrame#header { background-color: #DC2626; min-height: 100px; max-height: 100px; }");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 10, 20, 10);
  auto* centre = new QWidget(header);
  centre->setStyleSheet("background-color: transparent;");
  auto* lines = new QVBoxLayout(centre);
  lines->setAlignment(Qt::AlignCenter);
  lines->setSpacing(2);
  auto add_line = [&](const char* text, const QFont& font) {
    auto* label = new QLabel(text, centre);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: white; background-color: transparent;");
    lines->addWidget(label);
  };
  add_line("Clickory", QFont("Segoe UI", 120, QFont::Bold));
  add_line("Every Step on Record", QFont("Segoe UI", 36));
  row->addStretch();
  row->addWidget(centre);
  row->addStretch();
  return header;
}

QGroupBox* QtMainWindow::_create_card(const QString& title) {
  auto* card = new QGroupBox(title, this);
  card->setFont(create_font("header_small"));
  card->setStyleSheet(CARD_STYLE);
  return card;
}

QGroupBox* QtMainWindow::_create_screenshot_card() {
  QGroupBox* card = _create_card("Screenshot Mode");
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(20, 20, 20, 20);
  screenshot_group = new QButtonGroup(card);
  screenshot_group->setExclusive(true);
  for (const ModeRadio& r : MODE_RADIOS) {
    auto* radio = new QRadioButton(r.text, card);
    radio->setToolTip(r.tool_tip);
    screenshot_group->addButton(radio, r.id);
    layout->addWidget(radio);
  }
  // Checked before the handler is connected: building the card writes no setting.
  screenshot_group->button(1)->setChecked(true);
  connect(screenshot_group, &QButtonGroup::idToggled, this, [](int id, bool checked) {
    if (!checked) return;
    for (const ModeRadio& r : MODE_RADIOS)
      if (r.id == id) tracker::set_screenshot_mode(r.mode);
  });
  click_marker_checkbox = new QCheckBox("Enable Click Markers", card);
  click_marker_checkbox->setToolTip("Show visual markers for mouse clicks in screenshots");
  connect(click_marker_checkbox, &QCheckBox::toggled, this,
          [](bool checked) { tracker::set_click_marker_enabled(checked); });
  layout->addWidget(click_marker_checkbox);
  return card;
}

QGroupBox* QtMainWindow::_create_paths_card() {
  QGroupBox* card = _create_card("File Paths");
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(15);
  auto add_row = [&](const char* label_text, const char* placeholder, const QString& text,
                     void (QtMainWindow::*browse)()) {
    auto* label = new QLabel(label_text, card);
    label->setFont(create_font("label"));
    layout->addWidget(label);
    auto* row = new QHBoxLayout();
    auto* field = new QLineEdit(text, card);
    field->setPlaceholderText(placeholder);
    auto* button = new QPushButton("Browse", card);
    button->setMaximumWidth(100);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(BROWSE_STYLE);
    connect(button, &QPushButton::clicked, this, browse);
    row->addWidget(field);
    row->addWidget(button);
    layout->addLayout(row);
    return field;
  };
  capture_dir_input =
      add_row("Capture Directory:", "e.g., captures", to_qt(tracker::get_capture_directory()),
              &QtMainWindow::_browse_capture_dir);
  // The example is a path of this system, in its own form.
  const QString example =
      "e.g., " +
      QDir::toNativeSeparators(QDir::homePath() + "/Documents/project_documentation.docx");
  report_name_input = add_row("Report Path (optional):", example.toUtf8().constData(), QString(),
                              &QtMainWindow::_browse_report_path);
  cover_text_checkbox = new QCheckBox("Cover sensitive text in reports", card);
  cover_text_checkbox->setToolTip(
      "Find mail addresses, phone and card numbers, keys and tokens in the pictures and cover "
      "them in the Word reports; the screenshots stay as they are");
  layout->addWidget(cover_text_checkbox);
  return card;
}

QWidget* QtMainWindow::_create_action_buttons() {
  auto* row_widget = new QWidget(this);
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 20, 0, 20);
  row->setSpacing(10);
  for (const ActionButton& b : ACTION_BUTTONS) {
    auto* button = new QPushButton(b.text, row_widget);
    QFont font = create_font("button");
    font.setFamilies(PICTOGRAM_FAMILIES);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(50);
    button->setStyleSheet(action_button_style(b));
    connect(button, &QPushButton::clicked, this, b.handler);
    row->addWidget(button);
    if (b.handler == &QtMainWindow::_launch_web_mode) web_mode_button = button;
    if (b.handler == &QtMainWindow::_launch_desktop_mode) desktop_mode_button = button;
  }
  return row_widget;
}

QWidget* QtMainWindow::_create_recording_line() {
  recording_label = new QLabel("Not recording", this);  // hidden; a text keeps its height
  recording_label->setObjectName("recording_line");
  recording_label->setAlignment(Qt::AlignCenter);
  recording_label->setFont(create_font("label"));
  recording_label->setStyleSheet(
      "QLabel#recording_line { color: #B91C1C; background-color: #FEE2E2; border: 1px solid "
      "#FCA5A5;"
      " border-radius: 4px; padding: 8px; font-weight: 600; }");
  // Its room is kept while hidden: the window opens tall enough for it, so the line that
  // comes with a recording never brings a scroll bar.
  QSizePolicy policy = recording_label->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  recording_label->setSizePolicy(policy);
  recording_label->hide();
  recording_timer_ = new QTimer(this);
  recording_timer_->setInterval(500);
  connect(recording_timer_, &QTimer::timeout, this, &QtMainWindow::_refresh_recording);
  return recording_label;
}

QWidget* QtMainWindow::_create_footer() {
  auto* footer = new QLabel(FOOTER, this);
  footer->setAlignment(Qt::AlignCenter);
  footer->setFont(create_font("label_small"));
  footer->setStyleSheet("color: #6c757d; padding: 20px; background-color: transparent;");
  return footer;
}

void QtMainWindow::_browse_capture_dir() {
  // The folder the field names, so an empty field starts in the default folder.
  QString start = to_qt(_capture_dir_from_field());
  QString folder = services_.choose_folder(this, "Select Capture Directory", start);
  if (!folder.isEmpty()) capture_dir_input->setText(folder);
}

void QtMainWindow::_browse_report_path() {
  QString start = report_name_input->text();
  if (start.isEmpty()) start = QDir::homePath() + "/Documents";
  QString path = services_.choose_save_path(this, "Select Report Save Location", start,
                                            "Word Documents (*.docx);;All Files (*.*)");
  if (path.isEmpty()) return;
  // The exporters add the extension again.
  if (path.endsWith(".docx", Qt::CaseSensitive)) path.chop(5);
  report_name_input->setText(path);
}

std::string QtMainWindow::_capture_dir_from_field() const {
  return utf8_of(tracker::capture_folder_from_field(capture_dir_input->text().toStdString()));
}

void QtMainWindow::_show_error(const QString& title, const QString& text,
                               const std::string& console_line) {
  console::line("[ERROR] " + console_line);
  QMessageBox box(QMessageBox::Critical, title, to_qt(util::wrap_for_box(text.toStdString())),
                  QMessageBox::Ok, this);
  // The window's style sheet makes labels bold; a message reads better in the plain weight.
  box.setStyleSheet("QLabel { font-weight: normal; }");
  box.exec();
}

std::optional<std::string> QtMainWindow::_usable_capture_dir(const char* box_title,
                                                             const char* what) {
  const std::filesystem::path dir =
      tracker::capture_folder_from_field(capture_dir_input->text().toStdString());
  try {
    tracker::make_capture_folder_ready(dir);
  } catch (const tracker::CaptureFolderError& e) {
    _show_error(box_title, to_qt(e.what()),
                std::string("Cannot ") + what + ": the capture folder " + e.summary());
    return std::nullopt;
  }
  return utf8_of(dir);
}

std::function<void()> QtMainWindow::_post_refresh() {
  // The window may be gone when a capture thread reports; the application object outlives it.
  QPointer<QtMainWindow> window(this);
  return [window, pending = refresh_pending_] {
    if (pending->exchange(true)) return;  // one refresh on its way serves every report before it
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [window, pending] {
            pending->store(false);
            if (window) window->_refresh_recording();
          },
          Qt::QueuedConnection);
  };
}

void QtMainWindow::_refresh_recording() {
  modes::RecordingState state;
  if (services_.desktop_mode_status) {
    modes::DesktopModeStatus desktop = services_.desktop_mode_status();
    state.desktop = desktop.running;
    state.desktop_title = desktop.title;
    state.desktop_shots = static_cast<std::uint64_t>(desktop.shots);
    // A new session that got its window: the review shows its shots from now on.
    if (desktop.session != desktop_session_seen_ && desktop.started_at) {
      desktop_session_seen_ = desktop.session;
      session_start_time_ = desktop.started_at;
    }
  }
  if (web_mode_running_) {
    state.web = true;
    if (services_.web_mode_status) {
      web::WebModeStatus web = services_.web_mode_status();
      state.web_driver_seen = web.driver_seen;
      state.web_windows = web.windows;
      state.web_shots = web.shots;
    }
  }
  if (state.recording()) {
    if (!recording_timer_->isActive()) recording_timer_->start();
  } else {
    recording_timer_->stop();
  }
  if (state == recording_ && !recording_label->isHidden() == state.recording()) return;
  recording_ = state;
  desktop_mode_button->setText(state.desktop ? STOP_DESKTOP_MODE : START_DESKTOP_MODE);
  recording_label->setText(to_qt(modes::recording_line(state)));
  recording_label->setVisible(state.recording());
  setWindowTitle(to_qt(modes::recording_title(TITLE, state.recording())));
}

std::optional<std::string> QtMainWindow::_report_name_from_field() const {
  QString name = report_name_input->text().trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

bool QtMainWindow::_prepare_capture_start() {
  auto dir = _usable_capture_dir("Cannot Start", "start web mode");
  if (!dir) return false;
  try {
    tracker::set_capture_directory(*dir);
  } catch (const std::exception& e) {
    // Made ready a moment ago; only a folder removed in between gets here.
    _show_error("Cannot Start", to_qt(e.what()), "Cannot start web mode: " + std::string(e.what()));
    return false;
  }
  session_start_time_ = clock()->now();
  return true;
}

void QtMainWindow::_launch_desktop_mode() {
  if (recording_.desktop && services_.stop_desktop_mode) {
    services_.stop_desktop_mode();
    _refresh_recording();
    return;
  }
  auto dir = _usable_capture_dir("Cannot Start", "start desktop mode");
  if (!dir) return;
  const QRect frame = frameGeometry();
  modes::DesktopModeRequest request{
      *dir, platform::Rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
      _post_refresh()};
  start_detached("Desktop mode", [mode = services_.desktop_mode, request] { mode(request); });
}

void QtMainWindow::_launch_web_mode() {
  if (web_mode_running_) {
    services_.stop_web_modes();
    _show_web_mode_running(false);
    console::line("[WEB] Web mode stopped from the main window");
    _refresh_recording();
    return;
  }
  if (!_prepare_capture_start()) return;
  const int run = ++web_mode_run_;
  _show_web_mode_running(true);
  // The window may be gone when the thread ends; the application object outlives it.
  QPointer<QtMainWindow> window(this);
  _refresh_recording();
  start_detached("Web mode", services_.web_mode, [window, run] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [window, run] {
            if (window) window->_web_mode_ended(run);
          },
          Qt::QueuedConnection);
  });
  QMessageBox::information(this, "Web Mode Started", WEB_MODE_STARTED_TEXT);
}

void QtMainWindow::_web_mode_ended(int run) {
  // Only the latest run owns the button; an older one that was stopped ends later.
  if (run == web_mode_run_) _show_web_mode_running(false);
  _refresh_recording();
}

void QtMainWindow::_show_web_mode_running(bool running) {
  web_mode_running_ = running;
  web_mode_button->setText(running ? STOP_WEB_MODE : START_WEB_MODE);
}

void QtMainWindow::_preview_and_edit() {
  // A session that got its window a moment ago may not have reached the window's loop yet.
  _refresh_recording();
  if (!session_start_time_) {
    QMessageBox::warning(this, "No Monitoring Session",
                         "Please start Desktop Mode or Web Mode first to capture screenshots.\n\n"
                         "Click 'Start Desktop Mode' or 'Start Web Mode' to begin monitoring.");
    return;
  }
  const std::string capture_dir = tracker::get_capture_directory();
  console::line("[LAUNCHER] Using capture directory: " + capture_dir);
  clock()->sleep_for(1.5);
  PreviewResult result;
  try {
    result = services_.preview_edit(capture_dir, *session_start_time_);
  } catch (const std::exception& e) {
    _show_error("Preview Failed",
                QString("The review screen could not be opened for the folder\n%1\n\n%2")
                    .arg(to_qt(capture_dir), to_qt(e.what())),
                "Could not open the review screen: " + std::string(e.what()));
    return;
  }
  auto& [records, mode] = result;
  if (!records || records->empty() || !mode) return;
  _export_with_custom_data(*records, _report_name_from_field(), *mode);
}

void QtMainWindow::_export_with_custom_data(const std::vector<ScreenshotRecord>& export_data,
                                            const std::optional<std::string>& report_name,
                                            const std::string& export_mode) {
  std::string written;
  try {
    const bool cover = cover_text_checkbox->isChecked();
    BusyCursor busy(cover);  // finding the text reads every picture first
    written =
        services_.export_word_report(export_data, _capture_dir_from_field(), report_name, cover);
  } catch (const std::exception& e) {
    _show_error("Export Failed",
                QString("The Word report was not written.\n\n%1").arg(to_qt(e.what())),
                "Word report not written: " + std::string(e.what()));
    return;
  }
  const char* kind = export_mode == "marked" ? "marked screenshots" : "all screenshots";
  QMessageBox::information(this, "Export Successful",
                           QString("Successfully exported %1 %2 with descriptions!\n%3")
                               .arg(export_data.size())
                               .arg(kind)
                               .arg(to_qt(written)));
}

void QtMainWindow::_export_report() {
  try {
    const bool cover = cover_text_checkbox->isChecked();
    BusyCursor busy(cover);
    services_.export_summary(_capture_dir_from_field(), _report_name_from_field(), cover);
  } catch (const std::exception& e) {
    _show_error("Export Failed", QString("Failed to export report:\n%1").arg(to_qt(e.what())),
                "Session summary not written: " + std::string(e.what()));
  }
}

int start_qt_gui(int& argc, char** argv) {
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Both are Qt 6's behaviour anyway; Qt 6 wants attributes before the application object.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QT_WARNING_POP
    // Lives for the rest of the process: the review screen uses it too.
    static int app_argc = argc;
    app = new QApplication(app_argc, argv);
  }
  QtMainWindow window;
  window.show();
  return app->exec();
}

}  // namespace clickory::modern
