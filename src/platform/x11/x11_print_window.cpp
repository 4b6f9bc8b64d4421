#include "platform/x11/x11_print_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include "platform/x11/x11_grabber.h"

namespace clickory::platform::x11 {
namespace {

struct OwnedPixmap {
  Display* display;
  Pixmap pixmap;
  ~OwnedPixmap() {
    if (pixmap) XFreePixmap(display, pixmap);
  }
};

// A pixmap has no visual, so its image comes without colour masks: take the window's.
std::optional<RgbImage> read_pixmap(Display* dpy, Pixmap pixmap, const Visual* visual) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  ErrorTrap trap;
  if (!XGetGeometry(dpy, pixmap, &root, &x, &y, &width, &height, &border, &depth) ||
      trap.error_code() || !width || !height)
    return std::nullopt;
  XImage* image = XGetImage(dpy, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  image->red_mask = visual->red_mask;
  image->green_mask = visual->green_mask;
  image->blue_mask = visual->blue_mask;
  RgbImage picture = ximage_to_rgb(image);
  XDestroyImage(image);
  return picture;
}

std::optional<RgbImage> name_and_read(Display* dpy, Window frame) {
  XWindowAttributes a{};
  {
    ErrorTrap trap;
    if (!XGetWindowAttributes(dpy, frame, &a) || trap.error_code() || !a.visual) return std::nullopt;
  }
  ErrorTrap trap;
  OwnedPixmap named{dpy, XCompositeNameWindowPixmap(dpy, frame)};
  if (trap.failed(dpy)) {
    named.pixmap = 0;  // nothing was named
    return std::nullopt;
  }
  return read_pixmap(dpy, named.pixmap, a.visual);
}

}  // namespace

std::optional<RgbImage> composite_picture(Desktop& d, Window client) {
  Display* dpy = d.display();
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(dpy, &event_base, &error_base)) return std::nullopt;
  XWindowAttributes a{};
  {
    ErrorTrap trap;
    if (!XGetWindowAttributes(dpy, client, &a) || trap.error_code() || a.map_state != IsViewable)
      return std::nullopt;
  }
  auto frame = top_level_of(d, client);
  if (!frame) return std::nullopt;
  // Under a compositing manager the frame already has a picture of its own.
  if (auto picture = name_and_read(dpy, *frame)) return picture;
  ErrorTrap trap;
  XCompositeRedirectWindow(dpy, *frame, CompositeRedirectAutomatic);
  if (trap.failed(dpy)) return std::nullopt;
  auto picture = name_and_read(dpy, *frame);
  XCompositeUnredirectWindow(dpy, *frame, CompositeRedirectAutomatic);
  XSync(dpy, False);
  return picture;
}

}  // namespace clickory::platform::x11
