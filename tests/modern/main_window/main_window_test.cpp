// The modern main window on the offscreen platform: its texts and looks, what its controls
// write into the capture settings, and its handlers with the outside replaced by recorders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "common/clock.h"
#include "common/console.h"
#include "modern/gui/qt_launcher.h"
#include "support/fake_desktop_mode.h"
#include "support/private_home.h"
#include "support/temp_dir.h"
#include "tracker/screenshot.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::TempDir;

const QString START_DESKTOP = "\U0001F5A5\uFE0F  Start Desktop Mode";
const QString STOP_DESKTOP = "\u23F9  Stop Desktop Mode";
// The system's own colour font for the pictograms.
#ifdef _WIN32
const QString EMOJI_FAMILY = "Segoe UI Emoji";
#else
const QString EMOJI_FAMILY = "Noto Color Emoji";
#endif

[[maybe_unused]] auto* const home =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::PrivateHome());

struct Box {
  QString title, text;
};

// Answers the next modal box with its default button and records it; the box is looked
// for from a timer because it blocks the handler that opened it.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      boxes.push_back({box->windowTitle(), box->text()});
      parents.push_back(box->parentWidget());
      box->accept();
    });
    timer_.start();
  }
  std::vector<Box> boxes;
  std::vector<QWidget*> parents;

 private:
  QTimer timer_;
};

// A window over recorders; the capture settings point into a temporary folder.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock(clock_);
    tracker::set_capture_directory((dir_ / "start").string());
    tracker::set_screenshot_mode("always");
    tracker::set_click_marker_enabled(false);
    console::set_sink([this](const std::string& line) { lines_.push_back(line); });
    console::set_echo(false);
    window_ = std::make_unique<QtMainWindow>(services());
  }
  void TearDown() override {
    window_.reset();
    console::set_sink(nullptr);
    console::set_echo(true);
    set_clock(nullptr);
  }

  MainWindowServices services() {
    MainWindowServices s;
    s.desktop_mode = [this](const modes::DesktopModeRequest& request) {
      desktop_.start(request);
      ++desktop_runs_;
    };
    s.stop_desktop_mode = [this] { return desktop_.stop(); };
    s.desktop_mode_status = [this] { return desktop_.status(); };
    s.web_mode_status = [this] {
      std::lock_guard lock(web_mutex_);
      return web_status_;
    };
    s.web_mode = [this] { web_mode_body_(); };
    s.stop_web_modes = [this] {
      ++web_stops_;
      web_stopped_.count_down();
    };
    s.export_summary = [this](const std::string& dir, const std::optional<std::string>& name,
                              bool cover) {
      summary_covers_.push_back(cover);
      summaries_.push_back({dir, name});
      if (summary_failure_) throw std::runtime_error(*summary_failure_);
    };
    s.export_word_report = [this](const std::vector<ScreenshotRecord>& records,
                                  const std::string& dir, const std::optional<std::string>& name,
                                  bool cover) {
      word_report_covers_.push_back(cover);
      word_reports_.push_back({records.size(), dir, name});
      if (word_failure_) throw std::runtime_error(*word_failure_);
      return dir + "/report.docx";
    };
    s.preview_edit = [this](const std::string& dir, WallTime start) {
      previews_.push_back({dir, start, clock_->now()});
      return preview_result_;
    };
    s.choose_folder = [this](QWidget* parent, const QString& caption, const QString& start) {
      dialogs_.push_back({parent, caption, start, {}});
      return dialog_answer_;
    };
    s.choose_save_path = [this](QWidget* parent, const QString& caption, const QString& start,
                                const QString& filter) {
      dialogs_.push_back({parent, caption, start, filter});
      return dialog_answer_;
    };
    return s;
  }

  QPushButton* button(const QString& text) {
    for (auto* b : window_->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  std::vector<QString> texts_of_buttons() {
    std::vector<QString> texts;
    for (auto* b : window_->findChildren<QPushButton*>()) texts.push_back(b->text());
    return texts;
  }
  static void click(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);  // a press and its release
  }
  // Lets queued calls from other threads arrive.
  static void wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  }

  struct Summary {
    std::string dir;
    std::optional<std::string> name;
  };
  struct WordReport {
    size_t count;
    std::string dir;
    std::optional<std::string> name;
  };
  struct Preview {
    std::string dir;
    WallTime start, opened;
  };
  struct Dialog {
    QWidget* parent;
    QString caption, start, filter;
  };

  TempDir dir_;
  std::shared_ptr<ManualClock> clock_ =
      std::make_shared<ManualClock>(WallTime{} + std::chrono::hours(1000));
  std::vector<std::string> lines_;
  std::atomic<int> desktop_runs_{0}, web_stops_{0};
  clickory::testing::FakeDesktopMode desktop_;
  std::mutex web_mutex_;
  web::WebModeStatus web_status_;
  std::function<void()> web_mode_body_ = [] {};
  std::latch web_stopped_{1};
  std::vector<Summary> summaries_;
  std::optional<std::string> summary_failure_, word_failure_;
  std::vector<WordReport> word_reports_;
  std::vector<bool> summary_covers_,
      word_report_covers_;  // the "Cover sensitive text" box each time
  std::vector<Preview> previews_;
  PreviewResult preview_result_;
  std::vector<Dialog> dialogs_;
  QString dialog_answer_;
  std::unique_ptr<QtMainWindow> window_;
};

TEST_F(MainWindowTest, TextsAndSizes) {
  EXPECT_EQ(window_->windowTitle(), "Clickory - Every Step on Record");
  EXPECT_EQ(window_->minimumSize(), QSize(800, 600));
  // Larger only where the system's fonts need more room than the layout was drawn for.
  EXPECT_GE(window_->width(), 950);
  EXPECT_GE(window_->height(), 750);
  std::vector<QString> labels;
  for (auto* l : window_->findChildren<QLabel*>()) labels.push_back(l->text());
  for (const char* text :
       {"Clickory", "Every Step on Record", "Capture Directory:", "Report Path (optional):"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](const QString& t) { return t.startsWith("Clickory v1.0"); }));
  std::vector<QString> cards;
  for (auto* g : window_->findChildren<QGroupBox*>()) cards.push_back(g->title());
  EXPECT_EQ(cards, (std::vector<QString>{"Screenshot Mode", "File Paths"}));
  // "&&" shows one ampersand; a single one would turn the next letter into a shortcut.
  EXPECT_EQ(
      texts_of_buttons(),
      (std::vector<QString>{"Browse", "Browse", "\U0001F5A5\uFE0F  Start Desktop Mode",
                            "\U0001F310  Start Web Mode", "\U0001F50D  Preview && Edit Screenshots",
                            "\U0001F4C4  Export Report"}));
  EXPECT_EQ(window_->capture_dir_input->text().toStdString(), (dir_ / "start").string());
  EXPECT_EQ(window_->capture_dir_input->placeholderText(), "e.g., captures");
  EXPECT_EQ(window_->report_name_input->text(), "");
  // A path of the running system, in its own form.
  EXPECT_EQ(window_->report_name_input->placeholderText(),
            "e.g., " + QDir::toNativeSeparators(QDir::homePath() +
                                                "/Documents/project_documentation.docx"));
}

TEST_F(MainWindowTest, StyleSheetsOfTheWindowAndItsParts) {
  EXPECT_TRUE(window_->styleSheet().startsWith("QMainWindow {\n    background-color: #F9FAFB;"));
  EXPECT_EQ(qApp->styleSheet(), "") << "the theme belongs to the main window only";
  auto* header = window_->findChild<QFrame*>("header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->height(), 100);
  EXPECT_TRUE(header->styleSheet().contains("background-color: #DC2626"));
  struct Look {
    const char* text;
    const char* colours[3];
  };
  for (const Look& l :
       {Look{"\U0001F5A5\uFE0F  Start Desktop Mode", {"#DC2626", "#B91C1C", "#991010"}},
        Look{"\U0001F310  Start Web Mode", {"#DC2626", "#B91C1C", "#991010"}},
        Look{"\U0001F50D  Preview && Edit Screenshots", {"#28a745", "#218838", "#1e7e34"}},
        Look{"\U0001F4C4  Export Report", {"#1E3A8A", "#1e40af", "#1e3a70"}}}) {
    QPushButton* b = button(l.text);
    ASSERT_NE(b, nullptr) << l.text;
    const QString sheet = b->styleSheet();
    EXPECT_TRUE(
        sheet.contains(QString("QPushButton {\n    background-color: %1;").arg(l.colours[0])));
    EXPECT_TRUE(sheet.contains(
        QString("QPushButton:hover {\n    background-color: %1;").arg(l.colours[1])));
    EXPECT_TRUE(sheet.contains(
        QString("QPushButton:pressed {\n    background-color: %1;").arg(l.colours[2])));
    EXPECT_TRUE(sheet.contains("font-size: 11pt;"));
    EXPECT_GE(b->minimumHeight(), 50);  // the theme's min-height and padding can ask for more
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(b->font().families().contains(EMOJI_FAMILY));
  }
  for (auto* b : window_->findChildren<QPushButton*>()) {
    if (b->text() != "Browse") continue;
    EXPECT_EQ(b->maximumWidth(), 100);
    EXPECT_TRUE(b->styleSheet().contains("background-color: #495057;"));
  }
  for (auto* g : window_->findChildren<QGroupBox*>())
    EXPECT_TRUE(g->styleSheet().contains("QGroupBox QLineEdit {\n    background-color: #f8f9fa;"));
}

TEST_F(MainWindowTest, BuildingWritesFocusedModeOnlyAndRadiosWriteTheMode) {
  EXPECT_EQ(tracker::get_screenshot_mode(), "focused");
  auto* group = window_->screenshot_group;
  EXPECT_EQ(group->checkedId(), 1);
  struct Case {
    int id;
    const char* text;
    const char* tool_tip;
    const char* mode;
  };
  for (const Case& c :
       {Case{2, "Entire Screen", "Capture the full screen", "always"},
        Case{3, "No Screenshots", "Disable screenshot capture", "none"},
        Case{1, "Focused Window Only", "Capture only the active window", "focused"}}) {
    auto* radio = group->button(c.id);
    EXPECT_EQ(radio->text(), c.text);
    EXPECT_EQ(radio->toolTip(), c.tool_tip);
    click(radio);
    EXPECT_EQ(tracker::get_screenshot_mode(), c.mode) << c.text;
  }
  // Unchecking writes nothing: a radio unchecked by hand leaves the mode alone.
  tracker::set_screenshot_mode("none");
  group->setExclusive(false);
  group->button(1)->setChecked(false);
  EXPECT_EQ(tracker::get_screenshot_mode(), "none");
}

TEST_F(MainWindowTest, CheckBoxWritesTheClickMarker) {
  auto* box = window_->click_marker_checkbox;
  EXPECT_EQ(box->text(), "Enable Click Markers");
  EXPECT_EQ(box->toolTip(), "Show visual markers for mouse clicks in screenshots");
  EXPECT_FALSE(box->isChecked());
  click(box);
  EXPECT_TRUE(tracker::is_click_marker_enabled());
  click(box);
  EXPECT_FALSE(tracker::is_click_marker_enabled());
}

TEST_F(MainWindowTest, BrowseForTheCaptureFolderOnlyChangesTheField) {
  dialog_answer_ = QString::fromStdString((dir_ / "chosen").string());
  window_->capture_dir_input->clear();
  click(window_->findChildren<QPushButton*>()[0]);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].parent, window_.get());
  EXPECT_EQ(dialogs_[0].caption, "Select Capture Directory");
  EXPECT_EQ(dialogs_[0].start,
            QString::fromStdString(tracker::default_capture_directory().string()))
      << "an empty field names the default folder";
  EXPECT_EQ(window_->capture_dir_input->text(), dialog_answer_);
  EXPECT_EQ(tracker::get_capture_directory(), (dir_ / "start").string());
  dialog_answer_.clear();  // cancelled
  window_->_browse_capture_dir();
  EXPECT_EQ(dialogs_[1].start, QString::fromStdString((dir_ / "chosen").string()));
  EXPECT_EQ(window_->capture_dir_input->text(), QString::fromStdString((dir_ / "chosen").string()));
}

TEST_F(MainWindowTest, ReportDialogCutsOnlyALowerCaseDocxExtension) {
  struct Case {
    const char* chosen;
    const char* field;
  };
  for (const Case& c :
       {Case{"C:/Reports/run1.docx", "C:/Reports/run1"},
        Case{"/tmp/r/run2.DOCX", "/tmp/r/run2.DOCX"}, Case{"/tmp/r/run3", "/tmp/r/run3"},
        Case{"/tmp/r/run4.docx.docx", "/tmp/r/run4.docx"}}) {
    dialog_answer_ = c.chosen;
    window_->_browse_report_path();
    EXPECT_EQ(window_->report_name_input->text(), c.field) << c.chosen;
  }
  EXPECT_EQ(dialogs_[0].caption, "Select Report Save Location");
  EXPECT_EQ(dialogs_[0].filter, "Word Documents (*.docx);;All Files (*.*)");
  EXPECT_EQ(dialogs_[0].start, QDir::homePath() + "/Documents");
  EXPECT_EQ(dialogs_[1].start, "C:/Reports/run1");
  dialog_answer_.clear();
  window_->_browse_report_path();
  EXPECT_EQ(window_->report_name_input->text(), "/tmp/r/run4.docx") << "cancel keeps the field";
}

TEST_F(MainWindowTest, DesktopModeHandsOnTheFolderAndTakesTheStartTimeFromItsSession) {
  struct Case {
    QString field;
    fs::path expected;
  };
  const Case cases[] = {
      {"  " + QString::fromStdString((dir_ / "a").string()) + " ", dir_ / "a"},
      {"", tracker::default_capture_directory()},
#ifndef _WIN32  // on Windows "~" is an ordinary name
      {"~/b", fs::path(QDir::homePath().toStdString()) / "b"},
#endif
  };
  for (const Case& c : cases) {
    const size_t start = desktop_.starts();
    window_->capture_dir_input->setText(c.field);
    clock_->advance(5);
    const WallTime pressed = clock_->now();
    click(button(START_DESKTOP));
    wait_until([&] { return window_->session_start_time() == pressed; });
    EXPECT_EQ(window_->session_start_time(), pressed) << c.field.toStdString();
    ASSERT_EQ(desktop_.starts(), start + 1);
    EXPECT_EQ(desktop_.request(start).capture_dir, c.expected.string());
    EXPECT_TRUE(fs::is_directory(c.expected)) << "made and checked at the press";
    EXPECT_EQ(tracker::get_capture_directory(), (dir_ / "start").string())
        << "the settings change only once a window was chosen";
    click(button(STOP_DESKTOP));
  }
  EXPECT_FALSE(fs::exists("captures")) << "nothing lands below the working folder";
}

TEST_F(MainWindowTest, CancelledStartChangesNothing) {
  struct Case {
    const char* name;
    bool running_before;
  };
  for (const Case& c :
       {Case{"while a session records", true}, Case{"with nothing running", false}}) {
    if (c.running_before) {
      desktop_.answer("Untitled - Notepad");
      click(button(START_DESKTOP));
      wait_until([&] { return window_->recording_state().desktop; });
    }
    const std::optional<WallTime> start = window_->session_start_time();
    const modes::DesktopModeStatus before = desktop_.status();
    const std::string title = window_->windowTitle().toStdString();
    desktop_.answer(std::nullopt);
    clock_->advance(60);
    // Pressed again from the services (the button reads Stop while a session records).
    window_->capture_dir_input->setText(QString::fromStdString((dir_ / "elsewhere").string()));
    services().desktop_mode(
        modes::DesktopModeRequest{(dir_ / "elsewhere").string(), std::nullopt, nullptr});
    window_->_refresh_recording();
    EXPECT_EQ(window_->session_start_time(), start) << c.name;
    EXPECT_EQ(desktop_.status().session, before.session) << c.name;
    EXPECT_EQ(desktop_.status().running, before.running) << c.name;
    EXPECT_EQ(window_->windowTitle().toStdString(), title) << c.name;
    EXPECT_EQ(tracker::get_capture_directory(), (dir_ / "start").string()) << c.name;
    if (c.running_before) click(button(STOP_DESKTOP));
  }
}

TEST_F(MainWindowTest, DesktopModeStartsRecordsStopsAndStartsAgain) {
  window_->show();
  click(button(START_DESKTOP));
  wait_until([&] { return window_->recording_label->isVisible(); });
  EXPECT_EQ(window_->recording_label->text(), "Recording 'Untitled - Notepad' \u00B7 0 shots");
  EXPECT_EQ(window_->windowTitle(), "Clickory - \u25CF Recording - Every Step on Record");
  ASSERT_NE(button(STOP_DESKTOP), nullptr);

  // A burst of shots from another thread: the line follows through the event loop.
  std::thread([&] {
    for (int i = 0; i < 10000; ++i) desktop_.shot();
  }).join();
  wait_until([&] { return window_->recording_label->text().endsWith("10000 shots"); });
  EXPECT_EQ(window_->recording_label->text(), "Recording 'Untitled - Notepad' \u00B7 10000 shots");

  click(button(STOP_DESKTOP));
  EXPECT_EQ(desktop_.stops(), 1);
  EXPECT_FALSE(window_->recording_label->isVisible());
  EXPECT_EQ(window_->windowTitle(), "Clickory - Every Step on Record");
  ASSERT_NE(button(START_DESKTOP), nullptr);
  desktop_.shot();  // after the stop: counts nowhere
  QTest::qWait(20);
  EXPECT_FALSE(window_->recording_label->isVisible());

  desktop_.answer("Calculator");
  click(button(START_DESKTOP));
  wait_until([&] { return window_->recording_label->isVisible(); });
  EXPECT_EQ(window_->recording_label->text(), "Recording 'Calculator' \u00B7 0 shots");
  EXPECT_EQ(desktop_.status().session, 2);
}

TEST_F(MainWindowTest, WebModeLineFollowsItsStatus) {
  window_->show();
  web_mode_body_ = [this] { web_stopped_.wait(); };
  BoxAnswerer answers;
  click(window_->web_mode_button);
  EXPECT_EQ(window_->recording_label->text(), "Web mode: waiting for a WebDriver session");
  {
    std::lock_guard lock(web_mutex_);
    web_status_ = {true, true, 2, 30};
  }
  wait_until([&] { return window_->recording_label->text().endsWith("30 shots"); });
  EXPECT_EQ(window_->recording_label->text(), "Web mode: 2 browser windows \u00B7 30 shots");
  EXPECT_TRUE(window_->windowTitle().contains("Recording"));
  click(window_->web_mode_button);
  EXPECT_FALSE(window_->recording_label->isVisible());
  EXPECT_EQ(window_->windowTitle(), "Clickory - Every Step on Record");
}

TEST_F(MainWindowTest, UnusableCaptureFoldersAreToldInPlainWordsWithOneErrorLine) {
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    fs::path folder;
    const char* reason;
  };
  const Case cases[] = {
      {dir_ / "file", "It is a file, not a folder."},
      {dir_ / "file" / "sub", "A part of the path is a file, not a folder."},
      {"/proc/clickory-captures", "The system does not allow a folder there."},
  };
  for (const Case& c : cases) {
    for (QPushButton* b : {button(START_DESKTOP), window_->web_mode_button}) {
      lines_.clear();
      window_->capture_dir_input->setText(QString::fromStdString(c.folder.string()));
      BoxAnswerer answers;
      click(b);
      ASSERT_EQ(answers.boxes.size(), 1u) << c.folder;
      EXPECT_EQ(answers.boxes[0].title, "Cannot Start");
      const std::string text = answers.boxes[0].text.toStdString();
      EXPECT_EQ(text.rfind("Screenshots cannot be saved in this folder:\n", 0), 0u) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_NE(text.find("(The system says: "), std::string::npos)
          << "the system's words come last";
      size_t errors = 0;
      for (const auto& l : lines_) errors += l.starts_with("[ERROR] ");
      EXPECT_EQ(errors, 1u) << c.folder;
    }
  }
  EXPECT_EQ(desktop_runs_, 0);
  EXPECT_FALSE(window_->session_start_time());
}

TEST_F(MainWindowTest, CaptureFolderRemovedWhileOpenIsMadeAgainAtTheNextStart) {
  const fs::path folder = dir_ / "gone";
  window_->capture_dir_input->setText(QString::fromStdString(folder.string()));
  window_->_launch_desktop_mode();
  fs::remove_all(folder);
  BoxAnswerer answers;
  click(window_->web_mode_button);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(tracker::get_capture_directory(), folder.string());
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Web Mode Started");
}

TEST_F(MainWindowTest, UnusableCaptureFolderIsToldAndStartsNothing) {
  std::ofstream(dir_ / "file") << "x";
  window_->capture_dir_input->setText(QString::fromStdString((dir_ / "file" / "sub").string()));
  BoxAnswerer answers;
  click(button("\U0001F5A5\uFE0F  Start Desktop Mode"));
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Cannot Start");
  EXPECT_TRUE(answers.boxes[0].text.contains((dir_ / "file" / "sub").c_str()));
  EXPECT_FALSE(window_->session_start_time());
  EXPECT_EQ(tracker::get_capture_directory(), (dir_ / "start").string());
  QTest::qWait(50);
  EXPECT_EQ(desktop_runs_, 0);
}

TEST_F(MainWindowTest, WebModeButtonStartsTellsAndStops) {
  web_mode_body_ = [this] { web_stopped_.wait(); };
  BoxAnswerer answers;
  QPushButton* web = window_->web_mode_button;
  click(web);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Web Mode Started");
  EXPECT_TRUE(answers.boxes[0].text.contains("WebDriver"));
  EXPECT_TRUE(answers.boxes[0].text.contains("\u23F9  Stop Web Mode"));
  EXPECT_EQ(answers.parents[0], window_.get());
  EXPECT_TRUE(window_->session_start_time());
  EXPECT_EQ(web->text(), "\u23F9  Stop Web Mode");
  click(web);
  EXPECT_EQ(web_stops_, 1);
  EXPECT_EQ(web->text(), "\U0001F310  Start Web Mode");
  // The stopped run ends later; the button stays as it is.
  QTest::qWait(100);
  EXPECT_EQ(web->text(), "\U0001F310  Start Web Mode");
  EXPECT_EQ(answers.boxes.size(), 1u) << "stopping shows no box";
}

TEST_F(MainWindowTest, WebModeThatEndsByItselfGivesTheStartButtonBack) {
  BoxAnswerer answers;
  click(window_->web_mode_button);
  wait_until([&] { return window_->web_mode_button->text() == "\U0001F310  Start Web Mode"; });
  EXPECT_EQ(window_->web_mode_button->text(), "\U0001F310  Start Web Mode");
  EXPECT_EQ(web_stops_, 0);
}

TEST_F(MainWindowTest, PreviewBeforeAnyStartOnlyWarns) {
  BoxAnswerer answers;
  click(button("\U0001F50D  Preview && Edit Screenshots"));
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "No Monitoring Session");
  EXPECT_EQ(answers.boxes[0].text,
            "Please start Desktop Mode or Web Mode first to capture screenshots.\n\n"
            "Click 'Start Desktop Mode' or 'Start Web Mode' to begin monitoring.");
  EXPECT_TRUE(previews_.empty());
}

TEST_F(MainWindowTest, PreviewReadsTheSettingsAndReportGoesBelowTheField) {
  window_->capture_dir_input->setText(QString::fromStdString((dir_ / "started").string()));
  window_->_launch_desktop_mode();
  const WallTime started = clock_->now();
  wait_until([&] { return window_->session_start_time().has_value(); });
  tracker::set_capture_directory((dir_ / "started").string());  // as the session does once chosen
  window_->capture_dir_input->setText(QString::fromStdString((dir_ / "browsed").string()));
  window_->report_name_input->setText("  run1 ");
  preview_result_ = {std::vector<ScreenshotRecord>(3), "marked"};
  BoxAnswerer answers;
  window_->_preview_and_edit();
  ASSERT_EQ(previews_.size(), 1u);
  EXPECT_EQ(previews_[0].dir, (dir_ / "started").string());
  EXPECT_EQ(previews_[0].start, started);
  EXPECT_EQ(previews_[0].opened - started, std::chrono::milliseconds(1500));
  EXPECT_NE(std::find(lines_.begin(), lines_.end(),
                      "[LAUNCHER] Using capture directory: " + (dir_ / "started").string()),
            lines_.end());
  ASSERT_EQ(word_reports_.size(), 1u);
  EXPECT_EQ(word_reports_[0].count, 3u);
  EXPECT_EQ(word_reports_[0].dir, (dir_ / "browsed").string());
  EXPECT_EQ(word_reports_[0].name, "run1");
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Export Successful");
  EXPECT_EQ(answers.boxes[0].text.toStdString(),
            "Successfully exported 3 marked screenshots with descriptions!\n" +
                (dir_ / "browsed").string() + "/report.docx");
}

TEST_F(MainWindowTest, PreviewOutcomes) {
  window_->_launch_desktop_mode();
  wait_until([&] { return window_->session_start_time().has_value(); });
  struct Case {
    PreviewResult result;
    std::optional<std::string> failure;
    int reports;
    const char* title;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{std::nullopt, std::nullopt}, {}, 0, nullptr, nullptr},
      {{std::vector<ScreenshotRecord>{}, "all"}, {}, 0, nullptr, nullptr},
      {{std::vector<ScreenshotRecord>(2), "all"},
       {},
       1,
       "Export Successful",
       "Successfully exported 2 all screenshots with descriptions!"},
      {{std::vector<ScreenshotRecord>(1), "marked"},
       "folder is read-only",
       1,
       "Export Failed",
       "The Word report was not written.\n\nfolder is read-only"},
  };
  for (const Case& c : cases) {
    word_reports_.clear();
    preview_result_ = c.result;
    word_failure_ = c.failure;
    BoxAnswerer answers;
    window_->_preview_and_edit();
    EXPECT_EQ(static_cast<int>(word_reports_.size()), c.reports);
    if (!c.title) {
      EXPECT_TRUE(answers.boxes.empty());
      continue;
    }
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].title, c.title);
    // A report that was written is named on the line below, as the command line names it.
    std::string text = c.text;
    if (!c.failure) text += "\n" + (dir_ / "start").string() + "/report.docx";
    EXPECT_EQ(answers.boxes[0].text.toStdString(), text);
  }
}

TEST_F(MainWindowTest, ExportReportPassesTheFieldsAndShowsARaisedFailure) {
  window_->capture_dir_input->setText(" ");
  window_->report_name_input->setText(" /tmp/out/summary ");
  click(button("\U0001F4C4  Export Report"));
  ASSERT_EQ(summaries_.size(), 1u);
  EXPECT_EQ(summaries_[0].dir, tracker::default_capture_directory().string())
      << "the default folder";
  EXPECT_EQ(summaries_[0].name, "/tmp/out/summary");

  summary_failure_ = "cannot create the capture directory";
  window_->report_name_input->clear();
  BoxAnswerer answers;
  click(button("\U0001F4C4  Export Report"));
  EXPECT_EQ(summaries_[1].name, std::nullopt);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Export Failed");
  EXPECT_EQ(answers.boxes[0].text, "Failed to export report:\ncannot create the capture directory");
}

// The box is off at first; once ticked, both Word reports are asked to cover what they find.
TEST_F(MainWindowTest, CoverSensitiveTextBoxReachesBothReports) {
  ASSERT_NE(window_->cover_text_checkbox, nullptr);
  EXPECT_EQ(window_->cover_text_checkbox->text(), "Cover sensitive text in reports");
  EXPECT_FALSE(window_->cover_text_checkbox->isChecked());
  window_->_launch_desktop_mode();
  wait_until([&] { return window_->session_start_time().has_value(); });
  preview_result_ = {std::vector<ScreenshotRecord>{{(dir_ / "a.png").string(), ""}}, "marked"};
  for (bool checked : {false, true}) {
    window_->cover_text_checkbox->setChecked(checked);
    click(button("\U0001F4C4  Export Report"));
    BoxAnswerer answers;
    window_->_preview_and_edit();
  }
  EXPECT_EQ(summary_covers_, (std::vector<bool>{false, true}));
  EXPECT_EQ(word_report_covers_, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace clickory::modern
