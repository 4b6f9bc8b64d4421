#pragma once
// The clickory program as a child process on the private desktop, and its windows as the
// window system sees them.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace clickory::testing {

class RunningProgram {
 public:
  // Starts `program` in `working_dir` with the environment changed by `env` (an empty value
  // removes the variable); standard output and error go to a file.
  RunningProgram(const std::filesystem::path& program, const std::filesystem::path& working_dir,
                 const std::map<std::string, std::string>& env);
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the exit; the exit code, or nothing on time-out or a signal.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<std::string> output_lines() const;
  bool wait_for_line(const std::string& line,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path output_;
};

// The top-level window with exactly this title, once it is shown. A program built with the
// sanitizers and started beside other tests may take well over ten seconds to show one.
std::optional<platform::WindowHandle> find_window(
    const std::string& title, std::chrono::milliseconds timeout = std::chrono::seconds(30));
bool window_gone(platform::WindowHandle window,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Asks the window to close, as its title-bar close button does (WM_DELETE_WINDOW).
void request_close(platform::WindowHandle window);

}  // namespace clickory::testing

namespace clickory::testing {

// Asks the window manager to keep the window above the others (_NET_WM_STATE_ABOVE).
void keep_above(unsigned long window);
// The root position of the client area's top-left corner.
void client_origin(unsigned long window, int& x, int& y);
// The root position of the first pixel of exactly this colour in the client area, scanning
// rows from `from_y` (client coordinates) down; false when there is none.
bool find_colour(unsigned long window, int width, int height, int from_y, std::uint8_t r,
                 std::uint8_t g, std::uint8_t b, int& x, int& y);

}  // namespace clickory::testing
