#include "support/xvfb_session.h"

#include "support/child_process.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace clickory::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto START_TIMEOUT = std::chrono::seconds(15);

// Reads the display number Xvfb writes to -displayfd once it accepts connections.
std::string read_display_number(int fd, pid_t server) {
  std::string text;
  auto deadline = Clock::now() + START_TIMEOUT;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
    }
    if (waitpid(server, nullptr, WNOHANG) == server) break;
  }
  throw std::runtime_error("Xvfb did not start (is it installed?)");
}

bool window_manager_ready(Display* dpy) {
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                     &count, &after, &data);
  bool ready = data && count == 1;
  if (data) XFree(data);
  return ready;
}

// Openbox announces itself before it has finished starting; a window it frames proves it
// is managing windows.
bool is_framed(Display* dpy, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                     AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return type != None;
}

bool manages_a_probe_window(Display* dpy) {
  Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  auto deadline = Clock::now() + START_TIMEOUT;
  bool framed = false;
  while (!framed && Clock::now() < deadline) {
    // A window mapped while openbox is still starting can slip past it: map it anew.
    XUnmapWindow(dpy, probe);
    XMapWindow(dpy, probe);
    XSync(dpy, False);
    auto retry = Clock::now() + std::chrono::milliseconds(500);
    while (!(framed = is_framed(dpy, probe)) && Clock::now() < retry)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  return framed;
}

void wait_for_window_manager(const std::string& display, pid_t wm) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) throw std::runtime_error("cannot open the private display " + display);
  auto deadline = Clock::now() + START_TIMEOUT;
  bool ready = false;
  while (!(ready = window_manager_ready(dpy)) && Clock::now() < deadline &&
         waitpid(wm, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ready) ready = manages_a_probe_window(dpy);
  XCloseDisplay(dpy);
  if (!ready) throw std::runtime_error("openbox did not come up on " + display);
}

void end_process(pid_t pid) {
  if (pid <= 0) return;
  auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void put_field(std::ofstream& out, const std::string& bytes) {
  out.put(static_cast<char>((bytes.size() >> 8) & 0xff));
  out.put(static_cast<char>(bytes.size() & 0xff));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An authority file with one MIT-MAGIC-COOKIE-1 for any address and display number, so
// only processes that read it (ours and our children) can use the private server.
std::filesystem::path write_authority_file() {
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += static_cast<char>(random() & 0xff);
  auto dir = std::filesystem::temp_directory_path();
  std::filesystem::path path;
  do {
    path = dir / ("clickory-xauth-" + std::to_string(random()));
  } while (std::filesystem::exists(path));
  std::ofstream out(path, std::ios::binary);
  out.put('\xff');
  out.put('\xff');  // FamilyWild
  put_field(out, "");
  put_field(out, "");
  put_field(out, "MIT-MAGIC-COOKIE-1");
  put_field(out, cookie);
  if (!out) throw std::runtime_error("cannot write the X authority file " + path.string());
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path;
}

}  // namespace

PrivateDesktop::~PrivateDesktop() { stop(); }

void PrivateDesktop::start(int width, int height) {
  XInitThreads();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -nolisten unix leaves the abstract local socket, so no file under /tmp/.X11-unix is
  // needed and -nolock keeps us away from other servers' lock files.
  authority_ = write_authority_file();
  setenv("XAUTHORITY", authority_.c_str(), 1);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolock",
                   "-nolisten", "unix", "-nolisten", "tcp", "-auth", authority_.string()},
                  0, fds[1]);
  close(fds[1]);
  try {
    display_ = ":" + read_display_number(fds[0], server_);
  } catch (...) {
    close(fds[0]);
    stop();
    throw;
  }
  close(fds[0]);
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
  window_manager_ = spawn({"openbox", "--sm-disable"}, server_);
  try {
    wait_for_window_manager(display_, window_manager_);
  } catch (...) {
    stop();
    throw;
  }
}

void PrivateDesktop::stop() {
  if (server_ > 0) kill(-server_, SIGTERM);
  end_process(window_manager_);
  end_process(server_);
  window_manager_ = server_ = -1;
  if (!authority_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(authority_, ignored);
    authority_.clear();
  }
}

void XvfbSession::SetUp() {
  try {
    desktop_.start(width_, height_);
  } catch (const std::exception& e) {
    GTEST_FAIL() << "private desktop: " << e.what();
  }
}

void XvfbSession::TearDown() { desktop_.stop(); }

}  // namespace clickory::testing
