#include "desktop_driver.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace clickory::testing {
namespace {

using platform::Rect;
using platform::WindowHandle;

// The fake pretends a frame of this size, like a window manager's title bar and border.
constexpr int FAKE_BORDER = 1;
constexpr int FAKE_TITLE = 20;

class FakeDriver : public DesktopDriver {
 public:
  FakeDriver() : fake_(std::make_shared<platform::FakePlatform>()) {
    fake_->add_process(static_cast<platform::ProcessId>(getpid()),
                       std::filesystem::read_symlink("/proc/self/exe").string());
    fake_->set_parent_process(static_cast<platform::ProcessId>(getpid()),
                              static_cast<platform::ProcessId>(getppid()));
  }

  platform::Platform& platform() override { return *fake_; }

  WindowHandle open_window(const WindowSpec& wanted) override {
    platform::FakeWindow w;
    w.title = wanted.title;
    w.rect = Rect{wanted.x, wanted.y, wanted.x + wanted.width + 2 * FAKE_BORDER,
                  wanted.y + wanted.height + FAKE_TITLE + FAKE_BORDER};
    w.tool = wanted.tool;
    w.pid = static_cast<platform::ProcessId>(getpid());
    WindowHandle h = fake_->add_window(w);
    colours_[h] = wanted.colour;
    fake_->set_foreground(h);
    repaint();
    return h;
  }

  void close_window(WindowHandle w) override {
    fake_->remove_window(w);
    colours_.erase(w);
    repaint();
  }

  void minimise_window(WindowHandle w) override {
    fake_->update_window(w, [](platform::FakeWindow& fw) { fw.minimised = true; });
    repaint();
  }

  // A child window is part of its top-level window's area in the fake's script.
  void add_child(WindowHandle, int, int, int, int) override {}

  void raise_window(WindowHandle w) override {
    fake_->raise_window(w);
    repaint();
  }

  Rect client_rect(WindowHandle w) override {
    Rect f = frame_rect(w);
    return Rect{f.left + FAKE_BORDER, f.top + FAKE_TITLE, f.right - FAKE_BORDER,
                f.bottom - FAKE_BORDER};
  }

  Rect frame_rect(WindowHandle w) override { return *fake_->get_window_rect(w); }

  void click(int x, int y, unsigned int button) override {
    static const char* names[] = {"", "Button.left", "Button.middle", "Button.right"};
    fake_->send_mouse({x, y, names[button], true});
    fake_->send_mouse({x, y, names[button], false});
  }

  void type_letter(char letter, bool shift) override {
    char c = shift ? static_cast<char>(std::toupper(letter)) : letter;
    fake_->send_key({std::string(1, c), std::string("Key.") + letter});
  }

 private:
  // Paints the desktop picture the fake grabs from: windows bottom to top.
  void repaint() {
    RgbImage desktop(1920, 1080);
    auto order = fake_->enum_windows();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (!fake_->is_window_visible(*it)) continue;
      Rect f = frame_rect(*it), c = client_rect(*it);
      fill(desktop, f, 0x808080);
      fill(desktop, c, colours_[*it]);
      RgbImage own(f.width(), f.height());
      fill(own, Rect{0, 0, f.width(), f.height()}, 0x808080);
      fill(own, Rect{c.left - f.left, c.top - f.top, c.right - f.left, c.bottom - f.top},
           colours_[*it]);
      fake_->update_window(*it, [&](platform::FakeWindow& fw) { fw.printed = own; });
    }
    fake_->set_desktop(desktop);
  }

  static void fill(RgbImage& image, Rect r, std::uint32_t colour) {
    for (int y = std::max(0, r.top); y < std::min(image.height, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(image.width, r.right); ++x) {
        auto* p = image.at(x, y);
        p[0] = static_cast<std::uint8_t>(colour >> 16);
        p[1] = static_cast<std::uint8_t>(colour >> 8);
        p[2] = static_cast<std::uint8_t>(colour);
      }
  }

  std::shared_ptr<platform::FakePlatform> fake_;
  std::map<WindowHandle, std::uint32_t> colours_;
};

// A connection of the driver's own, for independent answers.
class XDisplay {
 public:
  XDisplay() : d_(XOpenDisplay(nullptr)) {
    if (!d_) throw std::runtime_error("driver: no private display");
  }
  ~XDisplay() { XCloseDisplay(d_); }
  Display* get() const { return d_; }

 private:
  Display* d_;
};

Rect root_rect(Display* d, Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return Rect{x - a.border_width, y - a.border_width, x + a.width + a.border_width,
              y + a.height + a.border_width};
}

Window frame_of(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return w;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
}

class X11Driver : public DesktopDriver {
 public:
  X11Driver() : platform_(platform::make_native_platform()) {}

  platform::Platform& platform() override { return *platform_; }

  WindowHandle open_window(const WindowSpec& wanted) override {
    auto w = std::make_unique<TestWindow>(wanted);
    WindowHandle h = w->id();
    windows_[h] = std::move(w);
    return h;
  }

  void close_window(WindowHandle w) override { windows_.erase(w); }

  void minimise_window(WindowHandle w) override { windows_.at(w)->minimise(); }

  void add_child(WindowHandle w, int x, int y, int width, int height) override {
    Display* d = windows_.at(w)->display();
    Window child = XCreateSimpleWindow(d, w, x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0x102030);
    XMapWindow(d, child);
    XSync(d, False);
  }

  void raise_window(WindowHandle w) override {
    platform_->activate_window(w);  // a click-to-focus manager raises what it activates
  }

  Rect client_rect(WindowHandle w) override { return root_rect(display_.get(), w); }

  Rect frame_rect(WindowHandle w) override {
    return root_rect(display_.get(), frame_of(display_.get(), w));
  }

  void click(int x, int y, unsigned int button) override { click_at(x, y, button); }

  void type_letter(char letter, bool shift) override { press_key(std::string(1, letter), shift); }

 private:
  std::shared_ptr<platform::Platform> platform_;
  XDisplay display_;
  std::map<WindowHandle, std::unique_ptr<TestWindow>> windows_;
};

}  // namespace

std::unique_ptr<DesktopDriver> make_fake_driver() { return std::make_unique<FakeDriver>(); }
std::unique_ptr<DesktopDriver> make_x11_driver() { return std::make_unique<X11Driver>(); }

}  // namespace clickory::testing
