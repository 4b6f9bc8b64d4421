#pragma once
// A private X server for desktop tests: Xvfb on a display number the server picks itself,
// with openbox as window manager. DISPLAY points at it while it runs; nothing ever touches
// another display. Both processes die with the test program, even when it crashes.
//
// Use in a desktop test file (once per test program):
//   static auto* const desktop =
//       ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession());

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace clickory::testing {

// The server and its window manager as plain processes (also for the benchmark).
class PrivateDesktop {
 public:
  PrivateDesktop() = default;
  ~PrivateDesktop();
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // Starts Xvfb with one screen of the given size and openbox, waits until the window
  // manager is ready and sets DISPLAY and XAUTHORITY (unsetting WAYLAND_DISPLAY); only
  // holders of the fresh cookie may connect. Raises std::runtime_error.
  void start(int width = 1920, int height = 1080);
  // Ends both processes and waits for them.
  void stop();
  // ":N" while running.
  const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
  std::filesystem::path authority_;
};

class XvfbSession : public ::testing::Environment {
 public:
  explicit XvfbSession(int width = 1920, int height = 1080) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override;
  const std::string& display() const { return desktop_.display(); }

 private:
  int width_, height_;
  PrivateDesktop desktop_;
};

}  // namespace clickory::testing
