#pragma once
// One desktop, two ways: the scriptable fake and a real X server with real windows.
// The conformance cases drive either through this interface and check what the platform
// reports against what the driver knows independently.

#include <map>
#include <memory>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "support/x11_test_window.h"

namespace clickory::testing {

class DesktopDriver {
 public:
  virtual ~DesktopDriver() = default;
  virtual platform::Platform& platform() = 0;
  // Opens a shown window whose frame starts at wanted.x, wanted.y.
  virtual platform::WindowHandle open_window(const WindowSpec& wanted) = 0;
  virtual void close_window(platform::WindowHandle w) = 0;
  virtual void minimise_window(platform::WindowHandle w) = 0;
  // Opens a shown child window in the window's client area, at (x, y) of that area.
  virtual void add_child(platform::WindowHandle w, int x, int y, int width, int height) = 0;
  // Raises the window over the others.
  virtual void raise_window(platform::WindowHandle w) = 0;
  // Where the window's client area and its frame really are (not asked of the platform).
  virtual platform::Rect client_rect(platform::WindowHandle w) = 0;
  virtual platform::Rect frame_rect(platform::WindowHandle w) = 0;
  // A real press and release of `button` (1 left, 2 middle, 3 right) at root (x, y).
  virtual void click(int x, int y, unsigned int button) = 0;
  // A real press and release of a letter key, with shift when asked.
  virtual void type_letter(char letter, bool shift) = 0;
};

std::unique_ptr<DesktopDriver> make_fake_driver();
std::unique_ptr<DesktopDriver> make_x11_driver();

}  // namespace clickory::testing
