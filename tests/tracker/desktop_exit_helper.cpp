// Starts a hook on a real window, makes a click so a shot thread is waiting, and ends the
// process through exit_process while the listeners and that thread still run.
// Arguments: capture directory, log file (stdout is sent there), exit code.

#include <cstdio>
#include <string>
#include <thread>

#include "common/console.h"
#include "platform/process_exit.h"
#include "platform/platform.h"
#include "support/console_capture.h"
#include "support/x11_test_window.h"
#include "tracker/action_hook.h"
#include "tracker/screenshot.h"

using namespace clickory;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  if (!std::freopen(argv[2], "w", stdout)) return 3;
  tracker::set_capture_directory(argv[1]);
  testing::ConsoleCapture console(true);
  auto* window = new testing::TestWindow({.title = "exit helper"});  // lives until the exit
  platform::current()->activate_window(window->id());
  auto* hook = new tracker::ActionHook(window->id());
  std::thread([hook] { hook->start(); }).detach();
  bool listening = false;
  for (int i = 0; i < 50 && !listening; ++i) {
    testing::press_key("k");
    listening = console.wait_for_line("[KEYBOARD] Key pressed: *", std::chrono::milliseconds(200));
  }
  if (!listening) return 4;
  int x = 0, y = 0;
  testing::client_centre(window->id(), x, y);
  testing::click_at(x, y);
  if (!console.wait_for_line("[MOUSE] Click at (", std::chrono::seconds(5), true)) return 5;
  console::line("helper: exiting");
  exit_process(std::stoi(argv[3]));
}
