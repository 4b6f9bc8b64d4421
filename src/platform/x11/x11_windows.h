#pragma once
// Window queries on one connection, through the EWMH/ICCCM properties a window manager
// keeps on the root and on its clients.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace clickory::platform::x11 {

struct Atoms {
  Atom net_client_list, net_client_list_stacking, net_active_window, net_wm_name, utf8_string,
      net_frame_extents, net_wm_pid, net_wm_window_type, net_wm_state, net_wm_state_hidden,
      net_wm_state_skip_taskbar, net_supporting_wm_check, wm_state, wm_transient_for;
  std::vector<Atom> tool_types;  // window types that mark a tool window
  explicit Atoms(Display* d);
};

// A connection with its atoms; used under the caller's lock.
struct Desktop {
  Connection connection;
  Atoms atoms;
  explicit Desktop(Connection c);
  Display* display() const { return connection.get(); }
  Window root() const { return connection.root(); }
};

std::vector<unsigned long> read_longs(Desktop& d, Window w, Atom property, Atom type);
std::optional<std::string> read_utf8(Desktop& d, Window w, Atom property);

// Managed windows, topmost first.
std::vector<Window> stacking_topmost_first(Desktop& d);
bool window_exists(Desktop& d, Window w);
bool window_visible(Desktop& d, Window w);
std::string window_title(Desktop& d, Window w);
// The focused client, or none; raises PlatformError when the query fails.
std::optional<Window> active_window(Desktop& d);
// The client with its frame; a window that is not shown lies off the desktop, as a
// minimised one does on Windows, so a grab of its rectangle picks up nothing else.
std::optional<Rect> frame_rect(Desktop& d, Window w);
bool tool_window(Desktop& d, Window w);
std::optional<ProcessId> window_pid(Desktop& d, Window w);
// An override-redirect window (a menu, a drop-down list) shown by the owner's program: it
// names the owner as the window it stands for, or carries the same process id.
bool popup_of(Desktop& d, Window w, Window owner);
// Whether the point lies in such a pop-up of the owner; two round trips where it does not.
// Raises PlatformError when the server does not tell what lies there.
bool popup_at(Desktop& d, int x, int y, Window owner);
// The root's child that holds the window (the frame under a reparenting manager).
std::optional<Window> top_level_of(Desktop& d, Window w);
// Sets _NET_WM_PID to `pid` on `w` and its ancestors up to its top-level client (toolkits
// such as Tk leave it unset, so other programs could not tell whose window it is).
void claim_for_this_process(Desktop& d, Window w, unsigned long pid);
// The managed client inside a frame (or the window itself when it is one).
std::optional<Window> client_of(Desktop& d, Window w);
bool has_window_manager(Desktop& d);
// The managed client whose frame is the topmost shown window at root (x, y), or the
// unmanaged top-level window there; nothing over the bare root.
// The root's child at the root point (a frame, or a window that stands for itself); raises
// PlatformError when the server does not tell.
std::optional<Window> root_child_at(Desktop& d, int x, int y);
std::optional<Window> top_level_at(Desktop& d, int x, int y);

// Requests a change of a client's state the way EWMH asks pagers and tools to.
void send_client_message(Desktop& d, Window w, Atom type, long a0, long a1 = 0, long a2 = 0,
                         long a3 = 0);

}  // namespace clickory::platform::x11
