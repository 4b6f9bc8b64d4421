// The clickory program: with a subcommand, the command line; otherwise it prepares the
// capture settings and hands over to the start-up, which runs the chosen front end on the
// main thread.

#include "gui/launcher.h"

#include <exception>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "common/console.h"
#include "platform/process_exit.h"
#include "launcher/modern_front_end.h"
#include "launcher/start_up.h"
#include "platform/display_session.h"
#include "platform/program_arguments.h"
#include "tracker/screenshot.h"

int main(int argc, char** argv) {
  using namespace clickory;
  // Every argument as UTF-8 (file names on Windows may hold any character).
  std::vector<std::string> arguments = platform::program_arguments(argc, argv);
  std::vector<char*> utf8_argv;
  for (std::string& a : arguments) utf8_argv.push_back(a.data());
  utf8_argv.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = utf8_argv.data();
  // Before anything talks to the display: the Tk chooser thread, the capture threads and
  // Qt all share the window system's client library.
  platform::prepare_display_for_threads();
  // With a subcommand the program works on the command line only: no window, no toolkit.
  if (argc > 1) exit_process(cli::run_command_line(argc, argv));
  try {
    tracker::initialize_capture_settings();
  } catch (const std::exception& e) {
    console::line(
        std::string("[ERROR] Cannot start: the capture directory could not be prepared: ") +
        e.what());
    exit_process(1);
  }
  int code = 1;
  try {
    code = launcher::run_start_up({gui::start_gui, launcher::modern_library_path()}, argc, argv);
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Cannot open the main window: ") + e.what());
  }
  // Capture threads are detached and may still be running: end the process without
  // running static destructors underneath them.
  exit_process(code);
}
