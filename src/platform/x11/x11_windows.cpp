#include "platform/x11/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <deque>

namespace clickory::platform::x11 {
namespace {

// Where a window that is not shown is reported, as Windows does for minimised windows.
constexpr int OFF_DESKTOP = -32000;

Atom intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

struct PropertyData {
  unsigned char* data = nullptr;
  ~PropertyData() {
    if (data) XFree(data);
  }
};

std::optional<XWindowAttributes> attributes(Desktop& d, Window w) {
  XWindowAttributes a{};
  ErrorTrap trap;
  Status ok = XGetWindowAttributes(d.display(), w, &a);
  if (!ok || trap.error_code() || d.connection.lost()) return std::nullopt;
  return a;
}

bool contains(const std::vector<unsigned long>& values, Atom a) {
  return std::find(values.begin(), values.end(), a) != values.end();
}

}  // namespace

Atoms::Atoms(Display* d)
    : net_client_list(intern(d, "_NET_CLIENT_LIST")),
      net_client_list_stacking(intern(d, "_NET_CLIENT_LIST_STACKING")),
      net_active_window(intern(d, "_NET_ACTIVE_WINDOW")),
      net_wm_name(intern(d, "_NET_WM_NAME")),
      utf8_string(intern(d, "UTF8_STRING")),
      net_frame_extents(intern(d, "_NET_FRAME_EXTENTS")),
      net_wm_pid(intern(d, "_NET_WM_PID")),
      net_wm_window_type(intern(d, "_NET_WM_WINDOW_TYPE")),
      net_wm_state(intern(d, "_NET_WM_STATE")),
      net_wm_state_hidden(intern(d, "_NET_WM_STATE_HIDDEN")),
      net_wm_state_skip_taskbar(intern(d, "_NET_WM_STATE_SKIP_TASKBAR")),
      net_supporting_wm_check(intern(d, "_NET_SUPPORTING_WM_CHECK")),
      wm_state(intern(d, "WM_STATE")),
      wm_transient_for(intern(d, "WM_TRANSIENT_FOR")) {
  for (const char* type :
       {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
        "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
        "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"})
    tool_types.push_back(intern(d, type));
}

Desktop::Desktop(Connection c) : connection(std::move(c)), atoms(connection.get()) {}

std::vector<unsigned long> read_longs(Desktop& d, Window w, Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  PropertyData p;
  ErrorTrap trap;
  int rc = XGetWindowProperty(d.display(), w, property, 0, 4096, False, type, &actual_type, &format,
                              &count, &after, &p.data);
  if (rc != Success || trap.error_code() || actual_type != type || format != 32 || !p.data)
    return {};
  // Xlib hands 32-bit properties back as longs.
  auto* values = reinterpret_cast<unsigned long*>(p.data);
  return std::vector<unsigned long>(values, values + count);
}

std::optional<std::string> read_utf8(Desktop& d, Window w, Atom property) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  PropertyData p;
  ErrorTrap trap;
  int rc = XGetWindowProperty(d.display(), w, property, 0, 65536, False, d.atoms.utf8_string,
                              &actual_type, &format, &count, &after, &p.data);
  if (rc != Success || trap.error_code() || actual_type != d.atoms.utf8_string || format != 8)
    return std::nullopt;
  return std::string(reinterpret_cast<char*>(p.data), count);
}

bool has_window_manager(Desktop& d) {
  auto check = read_longs(d, d.root(), d.atoms.net_supporting_wm_check, XA_WINDOW);
  return !check.empty() && check[0] != None;
}

std::vector<Window> stacking_topmost_first(Desktop& d) {
  auto stack = read_longs(d, d.root(), d.atoms.net_client_list_stacking, XA_WINDOW);
  if (stack.empty()) stack = read_longs(d, d.root(), d.atoms.net_client_list, XA_WINDOW);
  if (stack.empty() && !has_window_manager(d)) {
    // Without a manager the root's children are the top-level windows, bottom first.
    Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    ErrorTrap trap;
    if (XQueryTree(d.display(), d.root(), &root_return, &parent, &children, &n) && children) {
      stack.assign(children, children + n);
      XFree(children);
    }
  }
  return std::vector<Window>(stack.rbegin(), stack.rend());
}

bool window_exists(Desktop& d, Window w) { return w != None && attributes(d, w).has_value(); }

bool window_visible(Desktop& d, Window w) {
  auto a = attributes(d, w);
  if (!a) return false;
  if (a->map_state == IsViewable) return true;
  // An iconified window is unmapped but still one the user can come back to; Windows calls
  // a minimised window visible too, so it is listed and can be chosen and restored.
  auto state = read_longs(d, w, d.atoms.wm_state, d.atoms.wm_state);
  return !state.empty() && state[0] == IconicState;
}

std::string window_title(Desktop& d, Window w) {
  if (auto name = read_utf8(d, w, d.atoms.net_wm_name)) return *name;
  XTextProperty text{};
  ErrorTrap trap;
  if (!XGetWMName(d.display(), w, &text) || trap.error_code() || !text.value) return {};
  std::string title;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d.display(), &text, &list, &count) >= Success && list) {
    if (count > 0 && list[0]) title = list[0];
    XFreeStringList(list);
  } else {
    title.assign(reinterpret_cast<char*>(text.value), text.nitems);
  }
  XFree(text.value);
  return title;
}

std::optional<Window> top_level_of(Desktop& d, Window w) {
  Window current = w;
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    ErrorTrap trap;
    Status ok = XQueryTree(d.display(), current, &root, &parent, &children, &n);
    if (children) XFree(children);
    if (!ok || trap.error_code()) return std::nullopt;
    if (parent == root || parent == None) return current;
    current = parent;
  }
  return std::nullopt;
}

void claim_for_this_process(Desktop& d, Window w, unsigned long pid) {
  // From the toolkit's inner window up to its top-level one: the window carrying WM_STATE
  // once managed, the child of the root before that. A window manager's frame stays as it is.
  Window current = w;
  for (int depth = 0; depth < 64; ++depth) {
    ErrorTrap trap;
    long value = static_cast<long>(pid);
    XChangeProperty(d.display(), current, d.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    if (!read_longs(d, current, d.atoms.wm_state, d.atoms.wm_state).empty()) break;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Status ok = XQueryTree(d.display(), current, &root, &parent, &children, &n);
    if (children) XFree(children);
    if (!ok || trap.error_code() || parent == root || parent == None) break;
    current = parent;
  }
  XFlush(d.display());
}

std::optional<Window> client_of(Desktop& d, Window w) {
  // A breadth-first search for the window carrying WM_STATE, as ICCCM clients do.
  std::deque<Window> queue{w};
  for (int visited = 0; !queue.empty() && visited < 256; ++visited) {
    Window current = queue.front();
    queue.pop_front();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    PropertyData p;
    ErrorTrap trap;
    XGetWindowProperty(d.display(), current, d.atoms.wm_state, 0, 0, False, AnyPropertyType, &type,
                       &format, &count, &after, &p.data);
    if (!trap.error_code() && type != None) return current;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d.display(), current, &root, &parent, &children, &n) && children) {
      queue.insert(queue.end(), children, children + n);
      XFree(children);
    }
  }
  return std::nullopt;
}

std::optional<Window> root_child_at(Desktop& d, int x, int y) {
  int local_x = 0, local_y = 0;
  Window child = None;
  ErrorTrap trap;
  if (!XTranslateCoordinates(d.display(), d.root(), d.root(), x, y, &local_x, &local_y, &child) ||
      trap.failed(d.display()) || d.connection.lost())
    throw PlatformError("the X server did not tell the window at a point");
  if (child == None) return std::nullopt;
  return child;
}

std::optional<Window> top_level_at(Desktop& d, int x, int y) {
  auto child = root_child_at(d, x, y);
  if (!child) return std::nullopt;
  // Under a reparenting manager the root's child is the frame; the client inside it is the
  // window the window list names. Override-redirect popups and unmanaged windows have no
  // client and stand for themselves.
  return client_of(d, *child).value_or(*child);
}

std::optional<Window> active_window(Desktop& d) {
  if (d.connection.lost()) throw PlatformError("lost the connection to the X display");
  if (has_window_manager(d)) {
    auto active = read_longs(d, d.root(), d.atoms.net_active_window, XA_WINDOW);
    if (d.connection.lost()) throw PlatformError("lost the connection to the X display");
    if (active.empty() || active[0] == None) return std::nullopt;
    return static_cast<Window>(active[0]);
  }
  Window focus = None;
  int revert = 0;
  ErrorTrap trap;
  XGetInputFocus(d.display(), &focus, &revert);
  if (trap.failed(d.display()) || d.connection.lost())
    throw PlatformError("the X server did not tell the input focus");
  if (focus == None || focus == PointerRoot || focus == d.root()) return std::nullopt;
  return top_level_of(d, focus);
}

std::optional<Rect> frame_rect(Desktop& d, Window w) {
  auto a = attributes(d, w);
  if (!a) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  ErrorTrap trap;
  if (!XTranslateCoordinates(d.display(), w, d.root(), 0, 0, &x, &y, &child) || trap.error_code())
    return std::nullopt;
  auto extents = read_longs(d, w, d.atoms.net_frame_extents, XA_CARDINAL);
  long left = 0, right = 0, top = 0, bottom = 0;
  if (extents.size() == 4) {
    left = static_cast<long>(extents[0]);
    right = static_cast<long>(extents[1]);
    top = static_cast<long>(extents[2]);
    bottom = static_cast<long>(extents[3]);
  }
  int width = a->width + 2 * a->border_width;
  int height = a->height + 2 * a->border_width;
  Rect r{static_cast<int>(x - a->border_width - left), static_cast<int>(y - a->border_width - top),
         static_cast<int>(x - a->border_width + width + right),
         static_cast<int>(y - a->border_width + height + bottom)};
  if (a->map_state != IsViewable) {
    r = Rect{OFF_DESKTOP, OFF_DESKTOP, OFF_DESKTOP + r.width(), OFF_DESKTOP + r.height()};
  }
  return r;
}

bool tool_window(Desktop& d, Window w) {
  auto types = read_longs(d, w, d.atoms.net_wm_window_type, XA_ATOM);
  for (Atom t : d.atoms.tool_types)
    if (contains(types, t)) return true;
  auto state = read_longs(d, w, d.atoms.net_wm_state, XA_ATOM);
  return contains(state, d.atoms.net_wm_state_skip_taskbar);
}

std::optional<ProcessId> window_pid(Desktop& d, Window w) {
  auto pid = read_longs(d, w, d.atoms.net_wm_pid, XA_CARDINAL);
  if (pid.empty() || pid[0] == 0) return std::nullopt;
  return static_cast<ProcessId>(pid[0]);
}

bool popup_of(Desktop& d, Window w, Window owner) {
  if (w == owner) return false;
  auto a = attributes(d, w);
  if (!a || !a->override_redirect) return false;
  auto transient_for = read_longs(d, w, d.atoms.wm_transient_for, XA_WINDOW);
  if (!transient_for.empty() && transient_for[0] == owner) return true;
  auto pid = window_pid(d, w);
  return pid && pid == window_pid(d, owner);
}

bool popup_at(Desktop& d, int x, int y, Window owner) {
  // A pop-up stands for itself among the root's children, so no search for a client.
  auto child = root_child_at(d, x, y);
  return child && popup_of(d, *child, owner);
}

void send_client_message(Desktop& d, Window w, Atom type, long a0, long a1, long a2, long a3) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = a0;
  e.xclient.data.l[1] = a1;
  e.xclient.data.l[2] = a2;
  e.xclient.data.l[3] = a3;
  XSendEvent(d.display(), d.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace clickory::platform::x11
