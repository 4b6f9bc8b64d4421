#pragma once
// Choosing the window a desktop session follows: the list of visible titled top-level
// windows, the chooser in which the user picks one by its title, and bringing it to front.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace clickory::tracker {

// (handle, title as read) for each listed window, topmost first.
using WindowList = std::vector<std::pair<platform::WindowHandle, std::string>>;

// The visible top-level windows of other programs whose title is not blank, taken now
// (this program's own windows are not offered). Titles stay untrimmed. Raises
// PlatformError when the windows cannot be listed at all.
WindowList list_open_windows();

// Where in `windows` the chooser's selection starts: the window the user worked in before
// turning to this program where it is listed, else the first.
size_t preselected_index(const WindowList& windows, std::optional<platform::WindowHandle> previous);

struct ChooserOptions {
  // The front end's window; the chooser opens centred over it (else where the system puts it).
  std::optional<platform::Rect> centre_over;
};

// The chooser's "WxH+X+Y" placement centred over `over`, kept on the virtual screen.
std::string chooser_geometry(const platform::Rect& over, const platform::VirtualScreen& screen);

// Restores the window and makes it the foreground window. A refusal prints
// "[WARN] Could not bring window to front: {e}"; nothing is raised.
void bring_window_to_front(platform::WindowHandle hwnd);

// Lists the windows once and shows the chooser ("Select Target Window") on the
// background Tk thread; blocks until the chooser is gone. Gives the chosen window, or
// nothing when no window was listed, none matched the text, or the chooser was closed.
std::optional<platform::WindowHandle> select_window_gui(const ChooserOptions& options = {});

// The chooser's widgets in the background Tk thread's interpreter.
struct ChooserWidgets {
  std::string window;
  std::string label;
  std::string combo;
  std::string button;
};
// Tests only: called on the Tk thread once a chooser is built and drawn (nullptr clears).
void set_chooser_observer(std::function<void(const ChooserWidgets&)> observer);

}  // namespace clickory::tracker
