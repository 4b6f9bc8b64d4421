#pragma once
// The modern front end's main window and the start of its Qt application.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "common/clock.h"
#include "modern/gui/qt_preview_edit.h"
#include "util/screenshot_record.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace clickory::modern {

// What the window calls outside itself. The defaults are the real modes, exporters, dialogs
// and review screen; tests replace some of them.
struct MainWindowServices {
  // Run on a new detached thread for each start.
  std::function<void()> desktop_mode;
  std::function<void()> web_mode;
  // Stops every web mode of the process; the web mode threads then return.
  std::function<void()> stop_web_modes;
  // The session summary (shows its own boxes; raises only on failures outside saving).
  std::function<void(const std::string& capture_dir, const std::optional<std::string>& name)>
      export_summary;
  // The Word report with descriptions; returns the written path, raises on failure.
  std::function<std::string(const std::vector<ScreenshotRecord>&, const std::string& capture_dir,
                            const std::optional<std::string>& name)>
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

  // Set at every start of a capture mode; absent before the first.
  const std::optional<WallTime>& session_start_time() const { return session_start_time_; }

  // Handlers of the buttons (public so that tests can drive them without the mouse).
  void _browse_capture_dir();
  void _browse_report_path();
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
  QPushButton* web_mode_button = nullptr;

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

  // The capture field's trimmed text, or "captures" when empty.
  std::string _capture_dir_from_field() const;
  // The report field's trimmed text, or absent when empty.
  std::optional<std::string> _report_name_from_field() const;
  // Notes the start time and points the capture settings at the field's directory; false
  // (after telling the user) when the directory cannot be used.
  bool _prepare_capture_start();
  void _web_mode_ended(int run);
  void _show_web_mode_running(bool running);

  MainWindowServices services_;
  std::optional<WallTime> session_start_time_;
  bool web_mode_running_ = false;
  int web_mode_run_ = 0;
};

// Creates the Qt application (unless the process has one), shows the main window and runs
// the event loop; returns the loop's exit code.
int start_qt_gui(int& argc, char** argv);

}  // namespace clickory::modern
