#include "program_runner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/eventually.h"

namespace clickory::testing {

namespace fs = std::filesystem;

RunningProgram::RunningProgram(const fs::path& program, const fs::path& working_dir,
                               const std::map<std::string, std::string>& env) {
  output_ = working_dir / ".program-output.txt";
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    for (const auto& [name, value] : env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    int fd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || chdir(working_dir.c_str()) != 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

RunningProgram::~RunningProgram() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> RunningProgram::wait_exit(std::chrono::milliseconds timeout) {
  int status = 0;
  bool done = eventually(
      [&] {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        return r == pid_;
      },
      timeout);
  if (!done) return std::nullopt;
  reaped_ = true;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::vector<std::string> RunningProgram::output_lines() const {
  std::ifstream in(output_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool RunningProgram::wait_for_line(const std::string& line,
                                   std::chrono::milliseconds timeout) const {
  return eventually(
      [&] {
        for (const auto& l : output_lines())
          if (l == line) return true;
        return false;
      },
      timeout);
}

std::optional<platform::WindowHandle> find_window(const std::string& title,
                                                  std::chrono::milliseconds timeout) {
  std::optional<platform::WindowHandle> found;
  eventually(
      [&] {
        auto p = platform::current();
        for (auto w : p->enum_windows())
          if (p->is_window_visible(w) && p->get_window_text(w) == title) found = w;
        return found.has_value();
      },
      timeout);
  return found;
}

bool window_gone(platform::WindowHandle window, std::chrono::milliseconds timeout) {
  return eventually([&] { return !platform::current()->is_window(window); }, timeout);
}

void request_close(platform::WindowHandle window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("no display");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace clickory::testing

namespace clickory::testing {

void keep_above(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(d, False);
  XCloseDisplay(d);
}

void client_origin(unsigned long window, int& x, int& y) {
  Display* d = XOpenDisplay(nullptr);
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
}

bool find_colour(unsigned long window, int width, int height, int from_y, std::uint8_t r,
                 std::uint8_t g, std::uint8_t b, int& x, int& y) {
  int left = 0, top = 0;
  client_origin(window, left, top);
  auto picture = platform::current()->open_screen_grabber()->grab(left, top, width, height);
  for (int row = from_y; row < picture.height; ++row)
    for (int col = 0; col < picture.width; ++col) {
      const std::uint8_t* p = picture.at(col, row);
      if (p[0] == r && p[1] == g && p[2] == b) {
        x = left + col;
        y = top + row;
        return true;
      }
    }
  return false;
}

}  // namespace clickory::testing
