#include "tracker/window_selector.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "common/clock.h"
#include "common/console.h"
#include "tk/interpreter.h"
#include "tk/tk_thread.h"

namespace clickory::tracker {

namespace {

// --- blank titles -----------------------------------------------------------------

// Length of the UTF-8 white-space character at the start of `s`, or 0.
size_t space_at_front(std::string_view s) {
  static const char* const kSpaces[] = {" ",      "\t",     "\n",     "\v",     "\f",     "\r",
                                        "\x1c",   "\x1d",   "\x1e",   "\x1f",   "\u0085", "\u00a0",
                                        "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                        "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
                                        "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (const char* sp : kSpaces) {
    if (s.starts_with(sp)) return std::char_traits<char>::length(sp);
  }
  return 0;
}

bool is_blank(std::string_view s) {
  while (!s.empty()) {
    size_t n = space_at_front(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

// --- the chooser, on the Tk thread ---------------------------------------------------

struct Chooser {
  WindowList windows;
  size_t preselected = 0;
  std::optional<std::string> geometry;  // "400x150+X+Y", or where the window manager puts it
  std::promise<std::optional<platform::WindowHandle>> answer;
  std::optional<platform::WindowHandle> chosen;
  const tk::Interpreter* owner = nullptr;  // the Tk thread's interpreter that shows it
};

// Open choosers by id. Used on the Tk thread; locked because the thread that lost its
// display releases its choosers while a new Tk thread may already open others.
std::mutex choosers_mutex;
std::map<int, std::shared_ptr<Chooser>>& open_choosers() {
  static auto* choosers = new std::map<int, std::shared_ptr<Chooser>>;
  return *choosers;
}
int next_chooser_id = 0;

std::mutex observer_mutex;
std::function<void(const ChooserWidgets&)> chooser_observer;

constexpr const char* CHOOSER_SIZE = "400x150";
constexpr int CHOOSER_WIDTH = 400;
constexpr int CHOOSER_HEIGHT = 150;

constexpr const char* kSelectCommand = "::clickory::chooser::select";
constexpr const char* kDestroyedCommand = "::clickory::chooser::destroyed";
constexpr const char* kClaimCommand = "::clickory::chooser::claim";

ChooserWidgets widgets_of(int id) {
  std::string w = ".chooser" + std::to_string(id);
  return {w, w + ".label", w + ".combo", w + ".button"};
}

std::shared_ptr<Chooser> find_chooser(int id) {
  std::lock_guard lock(choosers_mutex);
  auto it = open_choosers().find(id);
  return it == open_choosers().end() ? nullptr : it->second;
}

int add_chooser(const std::shared_ptr<Chooser>& chooser) {
  std::lock_guard lock(choosers_mutex);
  int id = ++next_chooser_id;
  open_choosers()[id] = chooser;
  return id;
}

std::shared_ptr<Chooser> take_chooser(int id) {
  std::lock_guard lock(choosers_mutex);
  auto it = open_choosers().find(id);
  if (it == open_choosers().end()) return nullptr;
  auto chooser = it->second;
  open_choosers().erase(it);
  return chooser;
}

std::optional<platform::WindowHandle> match_title(const WindowList& windows,
                                                  const std::string& text) {
  for (const auto& [hwnd, title] : windows)
    if (title == text) return hwnd;
  return std::nullopt;
}

// The selection handler: hide, let the hiding reach the screen, settle, bring the chosen
// window up, then destroy the chooser (which answers the waiting session).
void on_select(tk::Interpreter& tk, int id) {
  auto chooser = find_chooser(id);
  if (!chooser) return;
  const ChooserWidgets w = widgets_of(id);
  std::string text = tk.call({w.combo, "get"});
  std::optional<platform::WindowHandle> chosen = match_title(chooser->windows, text);
  tk.call({"wm", "withdraw", w.window});
  tk.call({"update"});
  clock()->sleep_for(0.2);
  if (chosen) bring_window_to_front(*chosen);
  chooser->chosen = chosen;
  tk.call({"destroy", w.window});
}

void on_destroyed(int id, const std::string& widget) {
  if (widget != widgets_of(id).window) return;  // a child going down with its toplevel
  if (auto chooser = take_chooser(id)) chooser->answer.set_value(chooser->chosen);
}

// When a Tk thread's loop ends (its display went away) its choosers cannot answer anymore.
void release_choosers_of_this_thread() {
  const tk::Interpreter* ended = tk::Interpreter::for_this_thread();
  std::vector<std::shared_ptr<Chooser>> released;
  {
    std::lock_guard lock(choosers_mutex);
    for (auto it = open_choosers().begin(); it != open_choosers().end();) {
      if (it->second->owner == ended) {
        released.push_back(it->second);
        it = open_choosers().erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& chooser : released) {
    console::line("[ERROR] The window chooser was closed: its display went away.");
    chooser->answer.set_value(std::nullopt);
  }
}

int parse_id(const tk::Args& args) {
  if (args.empty()) throw std::invalid_argument("chooser id missing");
  return std::stoi(args[0]);
}

void register_commands(tk::Interpreter& tk) {
  if (tk.has_command(kSelectCommand)) return;
  tk.create_command(kSelectCommand, [&tk](const tk::Args& args) {
    on_select(tk, parse_id(args));
    return std::string();
  });
  tk.create_command(kDestroyedCommand, [](const tk::Args& args) {
    on_destroyed(parse_id(args), args.size() > 1 ? args[1] : std::string());
    return std::string();
  });
  // A chooser is this program's window too: another chooser does not offer it.
  tk.create_command(kClaimCommand, [&tk](const tk::Args& args) {
    if (args.empty()) return std::string();
    try {
      platform::current()->claim_window(
          std::stoull(tk.call({"winfo", "id", args[0]}), nullptr, 16));
    } catch (const std::exception&) {
      // Gone already: nothing to claim.
    }
    return std::string();
  });
  static std::once_flag once;
  std::call_once(once, [] { tk::add_tk_thread_end_handler(release_choosers_of_this_thread); });
}

void build_chooser(tk::Interpreter& tk, int id, const Chooser& chooser) {
  const ChooserWidgets w = widgets_of(id);
  std::vector<std::string> titles;
  for (const auto& entry : chooser.windows) titles.push_back(entry.second);

  tk.call({"toplevel", w.window});
  tk.call({"wm", "title", w.window, "Select Target Window"});
  tk.call({"wm", "geometry", w.window, chooser.geometry.value_or(CHOOSER_SIZE)});
  tk.call({"wm", "resizable", w.window, 0, 0});
  tk.call({"bind", w.window, "<Map>",
           "if {\"%W\" eq \"" + w.window + "\"} {" + kClaimCommand + " " + w.window + "}"});
  // Tk falls back to the closest installed family where Arial is missing.
  tk.call({"label", w.label, "-text", "Choose a window to monitor:", "-font",
           tk::Word::list({"Arial", "12"})});
  tk.call({"pack", w.label, "-pady", 10});
  tk.call({"ttk::combobox", w.combo, "-values", tk::Word::list(titles), "-width", 50});
  tk.call({w.combo, "current", static_cast<int>(chooser.preselected)});
  // Typing a title replaces the preselected one rather than adding to it.
  tk.call({w.combo, "selection", "range", 0, "end"});
  tk.call({w.combo, "icursor", "end"});
  tk.call({"pack", w.combo, "-pady", 5});
  tk.call({"button", w.button, "-text", "Start Monitoring", "-command",
           tk::Word::list({kSelectCommand, std::to_string(id)})});
  tk.call({"pack", w.button, "-pady", 10});
  // Keys go to the list from the start: Down opens it without a Tab first.
  tk.call({"focus", w.combo});
  // Return starts monitoring and Escape closes, as in any dialog. The open list is a
  // toplevel of its own, so Return there only picks the entry.
  const std::string select = std::string(kSelectCommand) + " " + std::to_string(id);
  tk.call({"bind", w.window, "<Return>", select});
  tk.call({"bind", w.window, "<KP_Enter>", select});
  tk.call({"bind", w.window, "<Escape>", tk::Word::list({"destroy", w.window})});
  // The title-bar close keeps Tk's default (destroy); every way out ends up here.
  tk.call({"bind", w.window, "<Destroy>",
           std::string(kDestroyedCommand) + " " + std::to_string(id) + " %W"});
}

void open_chooser(tk::Interpreter& tk, const std::shared_ptr<Chooser>& chooser) {
  register_commands(tk);
  chooser->owner = &tk;
  int id = add_chooser(chooser);
  try {
    build_chooser(tk, id, *chooser);
  } catch (...) {
    take_chooser(id);
    try {
      tk.call({"destroy", widgets_of(id).window});
    } catch (const tk::TkError&) {
    }
    throw;
  }
  std::function<void(const ChooserWidgets&)> observer;
  {
    std::lock_guard lock(observer_mutex);
    observer = chooser_observer;
  }
  if (observer) {
    tk.call({"update", "idletasks"});
    observer(widgets_of(id));
  }
}

}  // namespace

WindowList list_open_windows() {
  auto p = platform::current();
  const platform::ProcessId own = p->own_process_id();
  WindowList windows;
  for (platform::WindowHandle hwnd : p->enum_windows()) {
    try {
      if (!p->is_window_visible(hwnd)) continue;
      // Following this program's own window would record the recorder.
      if (p->get_window_process_id(hwnd) == own) continue;
      std::string title = p->get_window_text(hwnd);
      if (is_blank(title)) continue;
      windows.emplace_back(hwnd, std::move(title));
    } catch (const platform::PlatformError&) {
      // Closed between listing and reading: there is nothing to offer for it.
    }
  }
  return windows;
}

void bring_window_to_front(platform::WindowHandle hwnd) {
  try {
    auto p = platform::current();
    p->restore_window(hwnd);
    p->activate_window(hwnd);
    console::line("[INFO] Successfully brought '" + p->get_window_text(hwnd) + "' to front.");
  } catch (const std::exception& e) {
    console::line(std::string("[WARN] Could not bring window to front: ") + e.what());
  }
}

size_t preselected_index(const WindowList& windows,
                         std::optional<platform::WindowHandle> previous) {
  for (size_t i = 0; previous && i < windows.size(); ++i)
    if (windows[i].first == *previous) return i;
  return 0;
}

std::string chooser_geometry(const platform::Rect& over, const platform::VirtualScreen& screen) {
  auto place = [](int centre, int size, int lowest, int extent) {
    int start = centre - size / 2;
    return std::max(lowest, std::min(start, lowest + extent - size));
  };
  int x = place((over.left + over.right) / 2, CHOOSER_WIDTH, screen.x, screen.width);
  int y = place((over.top + over.bottom) / 2, CHOOSER_HEIGHT, screen.y, screen.height);
  // "+-20" is 20 pixels left of the left edge; "-20" would count from the right edge.
  return std::string(CHOOSER_SIZE) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

std::optional<platform::WindowHandle> select_window_gui(const ChooserOptions& options) {
  WindowList windows = list_open_windows();
  if (windows.empty()) {
    console::line("[INFO] No visible windows found.");
    return std::nullopt;
  }
  if (tk::is_tk_thread()) {
    // Waiting here would stop the very loop that has to answer.
    console::line("[ERROR] Could not open the window chooser: called on the Tk thread");
    return std::nullopt;
  }
  auto chooser = std::make_shared<Chooser>();
  auto p = platform::current();
  chooser->preselected = preselected_index(windows, p->previously_active_window());
  chooser->windows = std::move(windows);
  if (options.centre_over) {
    try {
      chooser->geometry = chooser_geometry(*options.centre_over, p->get_virtual_screen());
    } catch (const platform::PlatformError&) {
      // Without the screen's extent the window manager places the chooser.
    }
  }
  auto answer = chooser->answer.get_future();
  try {
    tk::run_on_tk_thread([chooser](tk::Interpreter& tk) {
      open_chooser(tk, chooser);
      return std::string();
    });
  } catch (const std::exception& e) {
    console::line(std::string("[ERROR] Could not open the window chooser: ") + e.what());
    return std::nullopt;
  }
  return answer.get();
}

void set_chooser_observer(std::function<void(const ChooserWidgets&)> observer) {
  std::lock_guard lock(observer_mutex);
  chooser_observer = std::move(observer);
}

}  // namespace clickory::tracker
