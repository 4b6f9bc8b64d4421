#pragma once
// The modern front end's main window and the start of its Qt application.

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "modern/gui/qt_preview_edit.h"
#include "modes/desktop_mode.h"
#include "modes/recording_line.h"
#include "util/screenshot_record.h"
#include "web/web_mode.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace clickory::modern {

// What the window calls outside itself. The defaults are the real modes, exporters, dialogs
// and review screen; tests replace some of them.
struct MainWindowServices {
  // Run on a new detached thread for each start.
  std::function<void(const modes::DesktopModeRequest&)> desktop_mode;
  std::function<void()> web_mode;
  // Stops the listening desktop session; false when none listened.
  std::function<bool()> stop_desktop_mode;
  // Stops every web mode of the process; the web mode threads then return.
  std::function<void()> stop_web_modes;
  // What runs now, read on the window's thread for the recording line.
  std::function<modes::DesktopModeStatus()> desktop_mode_status;
  std::function<web::WebModeStatus()> web_mode_status;
  // The session summary (shows its own boxes; raises only on failures outside saving).
  // `cover` covers the sensitive text found in the pictures it writes.
  std::function<void(const std::string& capture_dir, const std::optional<std::string>& name,
                     bool cover)>
      export_summary;
  // The Word report with descriptions; returns the written path, raises on failure.
  std::function<std::string(const std::vector<ScreenshotRecord>&, const std::string& capture_dir,
                            const std::optional<std::string>& name, bool cover)>
      export_word_report;
  // The modal review screen.
  std::function<PreviewResult(const std::string& capture_dir, WallTime session_start_time)>
      preview_edit;
  // The folder chooser and the save-file dialog; empty text when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& start)>
      choose_folder;
  std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter)>
      choose_save_path;
};

MainWindowServices default_main_window_services();

class QtMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit QtMainWindow(MainWindowServices services = default_main_window_services());

  // Set when web mode starts and when a desktop session gets its window; absent before.
  const std::optional<WallTime>& session_start_time() const { return session_start_time_; }
  // What the recording line shows now.
  const modes::RecordingState& recording_state() const { return recording_; }

  // Handlers of the buttons (public so that tests can drive them without the mouse).
  void _browse_capture_dir();
  void _browse_report_path();
  // Starts desktop mode (the chooser opens), or stops the session that listens.
  void _launch_desktop_mode();
  // Starts web mode, or stops it while one started here still runs.
  void _launch_web_mode();
  void _preview_and_edit();
  void _export_report();
  void _export_with_custom_data(const std::vector<ScreenshotRecord>& export_data,
                                const std::optional<std::string>& report_name,
                                const std::string& export_mode);

  // The widgets that handlers read.
  QButtonGroup* screenshot_group = nullptr;
  QCheckBox* click_marker_checkbox = nullptr;
  QLineEdit* capture_dir_input = nullptr;
  QLineEdit* report_name_input = nullptr;
  QCheckBox* cover_text_checkbox = nullptr;  // both Word reports cover sensitive text
  QPushButton* desktop_mode_button = nullptr;
  QPushButton* web_mode_button = nullptr;
  // "Recording 'Untitled - Notepad' · 12 shots" while a mode runs; hidden otherwise.
  QLabel* recording_label = nullptr;

  // Reads what runs and shows it (the buttons, the recording line, the title). Called on
  // the window's thread only; capture threads ask for it through _post_refresh.
  void _refresh_recording();

 private:
  void _set_window_icon();
  void _center_window();
  void _create_ui();
  void _widen_to_fit_content();
  QWidget* _create_header();
  QGroupBox* _create_card(const QString& title);
  QGroupBox* _create_screenshot_card();
  QGroupBox* _create_paths_card();
  QWidget* _create_action_buttons();
  QWidget* _create_footer();

  // The folder the capture field names ("~" the home folder, empty the default folder).
  std::string _capture_dir_from_field() const;
  // The field's folder, created and checked for writing; nothing (after a box and an
  // [ERROR] line) when it cannot take shots.
  std::optional<std::string> _usable_capture_dir(const char* box_title, const char* what);
  // Shows a critical box worded for the user and prints its one [ERROR] line.
  void _show_error(const QString& title, const QString& text, const std::string& console_line);
  // Asks the window's thread for a refresh; callable from any thread, coalesced.
  std::function<void()> _post_refresh();
  // The report field's trimmed text, or absent when empty.
  std::optional<std::string> _report_name_from_field() const;
  // Notes the start time and points the capture settings at the field's directory; false
  // (after telling the user) when the directory cannot be used.
  bool _prepare_capture_start();
  QWidget* _create_recording_line();
  void _web_mode_ended(int run);
  void _show_web_mode_running(bool running);

  MainWindowServices services_;
  std::optional<WallTime> session_start_time_;
  bool web_mode_running_ = false;
  int web_mode_run_ = 0;
  modes::RecordingState recording_;
  int desktop_session_seen_ = 0;
  // While a mode runs: web mode tells nothing by itself, so its line is read on a beat.
  QTimer* recording_timer_ = nullptr;
  std::shared_ptr<std::atomic<bool>> refresh_pending_ = std::make_shared<std::atomic<bool>>(false);
};

// Creates the Qt application (unless the process has one), shows the main window and runs
// the event loop; returns the loop's exit code.
int start_qt_gui(int& argc, char** argv);

}  // namespace clickory::modern
