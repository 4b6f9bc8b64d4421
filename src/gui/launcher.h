#pragma once
// The classic main window on Tk: capture options, capture directory, the two capture modes
// and the session summary.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "modes/desktop_mode.h"
#include "tk/interpreter.h"
#include "web/web_mode.h"

namespace clickory::gui {

// What the window calls outside itself. The defaults are the real dialogs, modes and
// exporter; tests replace some of them (the native dialogs cannot be driven reliably).
struct Services {
  // The folder chooser; nothing when cancelled.
  std::function<std::optional<std::string>(tk::Interpreter&)> choose_folder;
  // The save-file dialog for the report; nothing when cancelled.
  std::function<std::optional<std::string>(tk::Interpreter&)> choose_report_path;
  // Run on a new detached thread for each press of a Start button.
  std::function<void(const modes::DesktopModeRequest&)> desktop_mode;
  std::function<void()> web_mode;
  // Stop the listening desktop session and every web mode.
  std::function<bool()> stop_desktop_mode;
  std::function<void()> stop_web_modes;
  // What runs now, read on the window's thread for the recording line.
  std::function<modes::DesktopModeStatus()> desktop_mode_status;
  std::function<web::WebModeStatus()> web_mode_status;
  // The session summary of `capture_dir` under `export_name` (absent: time-stamped name);
  // `cover` covers the sensitive text found in its pictures.
  std::function<void(const std::string& capture_dir, const std::optional<std::string>& export_name,
                     bool cover)>
      export_summary;
};

Services default_services();

// Tk path names of the widgets a user works with.
struct MainWindow {
  std::string canvas, content;
  std::array<std::string, 3> mode_radios;  // focused, always, none
  std::string marker_check;
  std::string folder_entry, folder_browse;
  std::string report_hint, report_entry, report_browse;
  std::string cover_check;                    // the report covers sensitive text
  std::array<std::string, 3> action_buttons;  // desktop, web, export
  // "Recording 'Untitled - Notepad' · 12 shots" while a mode runs, "Not recording" otherwise.
  std::string recording_label;
  std::string footer_label;
};

// Builds the window and runs its event loop; returns once the window has been closed.
void start_gui();

// Builds the window into `tk` (steps before its event loop) without running the loop.
MainWindow build_main_window(tk::Interpreter& tk, Services services);

// A card under `parent`: an outer frame in `bg_color` with a white bordered inner frame;
// returns the inner frame, into which the caller packs the content.
std::string create_card(tk::Interpreter& tk, const std::string& parent,
                        const std::string& bg_color);

// A flat button running the Tcl command `command`, darker while the mouse is over it.
// A leading pictogram in `text` is shown as a picture left of the remaining text.
std::string create_modern_button(tk::Interpreter& tk, const std::string& parent,
                                 const std::string& text, const std::string& command,
                                 const std::string& bg, const std::string& fg = "white",
                                 int width = 20);

// "#rrggbb" with each channel times 0.85, cut to a whole number; lower-case hexadecimal.
// Raises std::invalid_argument unless given six hexadecimal digits (with or without "#").
std::string darken_color(const std::string& hex_color);

// The report-name hint: "Default: {home}/Documents/Clickory/Reports" in the platform's form.
std::string report_folder_hint();

}  // namespace clickory::gui
