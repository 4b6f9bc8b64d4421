// AT-SPI 2 through libatspi, opened at run time: the library brings D-Bus, GLib and GObject
// with it, which nothing else needs at start-up, and a machine without it still records
// (the captions are then the plain ones). Every libatspi call happens on the one thread of
// a BoundedWorker, since the library keeps unguarded process-wide state.

#include "platform/x11/x11_accessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/bounded_worker.h"
#include "platform/dynamic_library.h"

namespace clickory::platform::x11 {
namespace {

constexpr const char* ATSPI_LIBRARY = "libatspi.so.0";
// How deep the descent to the innermost element and the walk back up may go; real windows
// are far shallower, a program reporting a cycle is not.
constexpr int MAX_DEPTH = 64;
// How many children of one element a search for an open menu looks at.
constexpr int MAX_CHILDREN_SEARCHED = 64;
// Events queued by the programs between two queries, handled in one go before the next.
constexpr int MAX_PENDING_EVENTS = 10000;

#define CLICKORY_ATSPI_FUNCTIONS(X)                                                              \
  X(atspi_init) X(atspi_set_timeout) X(atspi_set_main_context) X(atspi_get_desktop)              \
  X(atspi_accessible_get_child_count) X(atspi_accessible_get_child_at_index)                     \
  X(atspi_accessible_get_process_id) X(atspi_accessible_get_component_iface)                     \
  X(atspi_component_get_accessible_at_point) X(atspi_component_get_extents)                      \
  X(atspi_accessible_get_name) X(atspi_accessible_get_role) X(atspi_accessible_get_role_name)    \
  X(atspi_accessible_get_parent) X(atspi_accessible_get_state_set) X(atspi_state_set_contains)   \
  X(atspi_accessible_get_collection_iface) X(atspi_collection_get_matches) X(atspi_match_rule_new) \
  X(atspi_state_set_new) X(atspi_accessible_get_document_iface) X(atspi_document_get_attribute_value) \
  X(g_array_new) X(g_array_append_vals) X(g_array_free)                                          \
  X(g_free) X(g_object_ref) X(g_object_unref) X(g_error_free) X(g_main_context_new) X(g_main_context_iteration) \
  X(g_main_context_push_thread_default)

struct Atspi {
#define CLICKORY_ATSPI_MEMBER(name) decltype(&::name) name = nullptr;
  CLICKORY_ATSPI_FUNCTIONS(CLICKORY_ATSPI_MEMBER)
#undef CLICKORY_ATSPI_MEMBER
  GMainContext* context = nullptr;
};

// The library with the bus connected, or nothing when either is missing. Worker thread only.
const Atspi* session(int timeout_ms) {
  static std::optional<Atspi> api;
  static bool tried = false;
  if (tried) return api ? &*api : nullptr;
  tried = true;
  try {
    auto library = DynamicLibrary::open(ATSPI_LIBRARY);
    Atspi a;
#define CLICKORY_ATSPI_LOOKUP(name) a.name = reinterpret_cast<decltype(&::name)>(library->symbol(#name));
    CLICKORY_ATSPI_FUNCTIONS(CLICKORY_ATSPI_LOOKUP)
#undef CLICKORY_ATSPI_LOOKUP
    keep_loaded(std::move(library));
    // 2: no accessibility bus could be reached; every later call would end the process.
    if (a.atspi_init() == 2) return nullptr;
    // The library's D-Bus sources go to a context of this thread, so that no other event
    // loop of the process (Qt's, on the default context) ever runs them.
    a.context = a.g_main_context_new();
    a.g_main_context_push_thread_default(a.context);
    a.atspi_set_main_context(a.context);
    // A program met for the first time otherwise gets fifteen seconds to answer.
    a.atspi_set_timeout(timeout_ms, timeout_ms);
    api = a;
  } catch (const std::exception&) {
    return nullptr;
  }
  return &*api;
}

// Handles what the programs reported since the last query (name and child changes), so
// that the library's cache is current and nothing piles up.
void handle_pending_events(const Atspi& a) {
  for (int i = 0; i < MAX_PENDING_EVENTS && a.g_main_context_iteration(a.context, FALSE); ++i) {
  }
}

// An owned reference to a GObject of the library.
template <class T>
class Ref {
 public:
  Ref(const Atspi& a, T* object) : a_(&a), object_(object) {}
  Ref(const Ref& other) : a_(other.a_), object_(other.object_) {
    if (object_) (a_->g_object_ref)(object_);  // parenthesised: GLib also has a macro of that name
  }
  Ref(Ref&& other) noexcept : a_(other.a_), object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) a_->g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  const Atspi* a_;
  T* object_;
};

// Clears the error of a call; true when there was one.
bool failed(const Atspi& a, GError*& error) {
  if (!error) return false;
  a.g_error_free(error);
  error = nullptr;
  return true;
}

std::string take_text(const Atspi& a, gchar* text) {
  if (!text) return {};
  std::string result(text);
  a.g_free(text);
  return result;
}

const char* role_word(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON: return "button";
    case ATSPI_ROLE_TOGGLE_BUTTON: return "toggle button";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM: return "menu item";
    case ATSPI_ROLE_MENU: return "menu";
    case ATSPI_ROLE_MENU_BAR: return "menu bar";
    case ATSPI_ROLE_CHECK_BOX: return "check box";
    case ATSPI_ROLE_RADIO_BUTTON: return "radio button";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY: return "text field";
    case ATSPI_ROLE_PASSWORD_TEXT: return "password field";
    case ATSPI_ROLE_COMBO_BOX: return "combo box";
    case ATSPI_ROLE_LIST_ITEM: return "list item";
    case ATSPI_ROLE_LIST: return "list";
    case ATSPI_ROLE_PAGE_TAB: return "tab";
    case ATSPI_ROLE_LINK: return "link";
    case ATSPI_ROLE_SLIDER: return "slider";
    case ATSPI_ROLE_SPIN_BUTTON: return "spin box";
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_ALERT: return "dialog";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW: return "window";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC: return "label";
    case ATSPI_ROLE_TABLE_CELL: return "cell";
    case ATSPI_ROLE_TREE_ITEM: return "tree item";
    case ATSPI_ROLE_ICON: return "icon";
    case ATSPI_ROLE_SCROLL_BAR: return "scroll bar";
    case ATSPI_ROLE_TOOL_BAR: return "tool bar";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_GROUPING: return "group";
    default: return nullptr;
  }
}

std::string role_of(const Atspi& a, AtspiAccessible* object, AtspiRole* raw = nullptr) {
  GError* error = nullptr;
  AtspiRole role = a.atspi_accessible_get_role(object, &error);
  if (failed(a, error)) return {};
  if (raw) *raw = role;
  if (const char* word = role_word(role)) return word;
  std::string name = take_text(a, a.atspi_accessible_get_role_name(object, &error));
  failed(a, error);
  return name;
}

std::string name_of(const Atspi& a, AtspiAccessible* object) {
  GError* error = nullptr;
  std::string name = take_text(a, a.atspi_accessible_get_name(object, &error));
  return failed(a, error) ? std::string() : name;
}

bool contains(const Atspi& a, AtspiAccessible* object, int x, int y) {
  Ref<AtspiComponent> component(a, a.atspi_accessible_get_component_iface(object));
  if (!component) return false;
  GError* error = nullptr;
  AtspiRect* r = a.atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
  if (failed(a, error) || !r) return false;
  bool inside = x >= r->x && y >= r->y && x < r->x + r->width && y < r->y + r->height;
  a.g_free(r);
  return inside;
}

// Child `index` of `parent`, or an empty reference.
Ref<AtspiAccessible> child(const Atspi& a, AtspiAccessible* parent, int index) {
  GError* error = nullptr;
  AtspiAccessible* c = a.atspi_accessible_get_child_at_index(parent, index, &error);
  if (failed(a, error)) return Ref<AtspiAccessible>(a, nullptr);
  return Ref<AtspiAccessible>(a, c);
}

int child_count(const Atspi& a, AtspiAccessible* parent) {
  GError* error = nullptr;
  int count = a.atspi_accessible_get_child_count(parent, &error);
  return failed(a, error) ? 0 : count;
}

// The registered application of the process; the process id comes from the bus itself, so
// a program that hangs does not hold this step up.
Ref<AtspiAccessible> find_application(const Atspi& a, ProcessId pid) {
  Ref<AtspiAccessible> desktop(a, a.atspi_get_desktop(0));
  if (!desktop) return desktop;
  int count = child_count(a, desktop.get());
  for (int i = 0; i < count; ++i) {
    auto app = child(a, desktop.get(), i);
    if (!app) continue;
    GError* error = nullptr;
    guint app_pid = a.atspi_accessible_get_process_id(app.get(), &error);
    if (!failed(a, error) && app_pid == pid) return app;
  }
  return Ref<AtspiAccessible>(a, nullptr);
}

// Applications met before, by process: asking the bus for every application's process id
// costs a round trip each. An entry goes when its application stops answering.
std::map<ProcessId, Ref<AtspiAccessible>>& known_applications() {
  static std::map<ProcessId, Ref<AtspiAccessible>> known;
  return known;
}

Ref<AtspiAccessible> application_of(const Atspi& a, ProcessId pid) {
  auto& known = known_applications();
  if (auto it = known.find(pid); it != known.end()) return it->second;
  auto app = find_application(a, pid);
  if (app) known.emplace(pid, app);
  return app;
}

bool is_menu(const Atspi& a, AtspiAccessible* object) {
  GError* error = nullptr;
  AtspiRole role = a.atspi_accessible_get_role(object, &error);
  return !failed(a, error) && (role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU);
}

// The application's top-level window under the point: an open menu of it lies over the
// others; then the window titled like the one the press landed in; else the first that
// holds the point.
Ref<AtspiAccessible> window_at(const Atspi& a, AtspiAccessible* app, const std::string& title,
                               int x, int y) {
  Ref<AtspiAccessible> titled(a, nullptr), first(a, nullptr);
  int count = child_count(a, app);
  if (count == 1) return child(a, app, 0);  // its only window: no need to ask where it lies
  for (int i = 0; i < count; ++i) {
    auto window = child(a, app, i);
    if (!window || !contains(a, window.get(), x, y)) continue;
    if (is_menu(a, window.get())) return window;
    if (!titled && name_of(a, window.get()) == title) {
      titled = std::move(window);
    } else if (!first) {
      first = std::move(window);
    }
  }
  return titled ? std::move(titled) : std::move(first);
}

// The innermost element under the point, or nothing when `start` itself is: toolkits
// answer with the direct child only.
Ref<AtspiAccessible> innermost_at(const Atspi& a, AtspiAccessible* start, int x, int y) {
  Ref<AtspiAccessible> found(a, nullptr);
  AtspiAccessible* current = start;
  for (int depth = 0; depth < MAX_DEPTH; ++depth) {
    Ref<AtspiComponent> component(a, a.atspi_accessible_get_component_iface(current));
    if (!component) break;
    GError* error = nullptr;
    AtspiAccessible* inner =
        a.atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    if (failed(a, error) || !inner) break;
    Ref<AtspiAccessible> next(a, inner);
    if (inner == current) break;
    found = std::move(next);
    current = found.get();
  }
  return found;
}

// The showing elements below `root` whose role is one of `roles`, in canonical order (an
// element before the elements inside it), asked for in one go; nothing when the program
// cannot be searched that way.
std::vector<Ref<AtspiAccessible>> showing_of_roles(const Atspi& a, AtspiAccessible* root,
                                                   std::initializer_list<AtspiRole> wanted) {
  std::vector<Ref<AtspiAccessible>> found;
  Ref<AtspiCollection> collection(a, a.atspi_accessible_get_collection_iface(root));
  if (!collection) return found;
  GArray* states = a.g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
  AtspiStateType showing = ATSPI_STATE_SHOWING;
  a.g_array_append_vals(states, &showing, 1);
  Ref<AtspiStateSet> state_set(a, a.atspi_state_set_new(states));
  a.g_array_free(states, TRUE);
  GArray* roles = a.g_array_new(FALSE, FALSE, sizeof(AtspiRole));
  for (AtspiRole role : wanted) a.g_array_append_vals(roles, &role, 1);
  Ref<AtspiMatchRule> rule(a, a.atspi_match_rule_new(state_set.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                      ATSPI_Collection_MATCH_NONE, roles, ATSPI_Collection_MATCH_ANY,
                                                      nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  a.g_array_free(roles, TRUE);
  if (!rule) return found;
  GError* error = nullptr;
  GArray* matches = a.atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                   0, TRUE, &error);
  if (failed(a, error) || !matches) return found;
  for (guint i = 0; i < matches->len; ++i) found.emplace_back(a, g_array_index(matches, AtspiAccessible*, i));
  a.g_array_free(matches, TRUE);
  return found;
}

// The item of an open menu under the point. Menus that a program shows as windows of their
// own are not always below the window in the tree where the point lies (GTK hangs them from
// their menu bar item), so the showing menu items are asked for in one go and the innermost
// one holding the point is taken.
Ref<AtspiAccessible> open_menu_item_at(const Atspi& a, AtspiAccessible* window, int x, int y) {
  auto items = showing_of_roles(
      a, window, {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM, ATSPI_ROLE_MENU});
  // A menu comes before its items: from the end, the innermost comes first.
  for (auto item = items.rbegin(); item != items.rend(); ++item)
    if (contains(a, item->get(), x, y)) return std::move(*item);
  return Ref<AtspiAccessible>(a, nullptr);
}

bool is_showing(const Atspi& a, AtspiAccessible* object) {
  Ref<AtspiStateSet> states(a, a.atspi_accessible_get_state_set(object));
  return states && a.atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
}

struct MenuHit {
  Ref<AtspiAccessible> element;
  std::string menu;  // the name of the menu bar item the menu hangs below
};

// The element of an open menu under the point, for programs that cannot be searched in one
// go (Qt): such a menu hangs below its item in a menu bar among the window's children or
// grandchildren.
MenuHit open_menu_below_menu_bar(const Atspi& a, AtspiAccessible* window, int x, int y) {
  std::vector<Ref<AtspiAccessible>> level;
  level.emplace_back(a, window);
  (a.g_object_ref)(window);  // the vector's reference
  for (int depth = 0; depth < 2; ++depth) {
    std::vector<Ref<AtspiAccessible>> next;
    for (const auto& node : level) {
      int count = std::min(child_count(a, node.get()), MAX_CHILDREN_SEARCHED);
      for (int i = 0; i < count; ++i) {
        auto c = child(a, node.get(), i);
        if (!c) continue;
        GError* error = nullptr;
        AtspiRole role = a.atspi_accessible_get_role(c.get(), &error);
        if (failed(a, error)) continue;
        if (role != ATSPI_ROLE_MENU_BAR) {
          next.push_back(std::move(c));
          continue;
        }
        int items = std::min(child_count(a, c.get()), MAX_CHILDREN_SEARCHED);
        for (int j = 0; j < items; ++j) {
          auto item = child(a, c.get(), j);
          if (!item || child_count(a, item.get()) == 0) continue;
          auto menu = child(a, item.get(), 0);
          if (!menu || !is_showing(a, menu.get()) || !contains(a, menu.get(), x, y)) continue;
          auto inner = innermost_at(a, menu.get(), x, y);
          return {inner ? std::move(inner) : std::move(menu), name_of(a, item.get())};
        }
      }
    }
    level = std::move(next);
  }
  return {Ref<AtspiAccessible>(a, nullptr), {}};
}

std::vector<AccessibleAncestor> named_ancestors(const Atspi& a, AtspiAccessible* element,
                                                AtspiAccessible* window) {
  std::vector<AccessibleAncestor> ancestors;
  GError* error = nullptr;
  Ref<AtspiAccessible> current(a, a.atspi_accessible_get_parent(element, &error));
  for (int depth = 0; depth < MAX_DEPTH && !failed(a, error) && current; ++depth) {
    if (current.get() == window) break;
    std::string name = name_of(a, current.get());
    if (!name.empty()) ancestors.push_back({name, role_of(a, current.get())});
    current = Ref<AtspiAccessible>(a, a.atspi_accessible_get_parent(current.get(), &error));
  }
  return ancestors;
}

std::optional<AccessibleElement> describe(const Atspi& a, AtspiAccessible* element,
                                          AtspiAccessible* window) {
  AccessibleElement e;
  AtspiRole role = ATSPI_ROLE_INVALID;
  e.role = role_of(a, element, &role);
  e.is_password = role == ATSPI_ROLE_PASSWORD_TEXT;
  if (!e.is_password) e.name = name_of(a, element);
  if (element != window) e.ancestors = named_ancestors(a, element, window);
  return e;
}

std::optional<AccessibleElement> query(ProcessId pid, const std::string& title, int x, int y,
                                       bool in_popup, int timeout_ms) {
  const Atspi* a = session(timeout_ms);
  if (!a) return std::nullopt;
  handle_pending_events(*a);
  auto app = application_of(*a, pid);
  if (!app) return std::nullopt;
  auto window = window_at(*a, app.get(), title, x, y);
  if (!window) {
    known_applications().erase(pid);
    return std::nullopt;
  }
  if (in_popup && !is_menu(*a, window.get())) {
    // Whatever lies in the window below the menu is not what was pressed.
    if (auto item = open_menu_item_at(*a, window.get(), x, y)) return describe(*a, item.get(), window.get());
    auto hit = open_menu_below_menu_bar(*a, window.get(), x, y);
    if (!hit.element) return std::nullopt;
    auto e = describe(*a, hit.element.get(), window.get());
    // The menu itself may go unnamed; the item it opened from names it.
    bool named = std::any_of(e->ancestors.begin(), e->ancestors.end(),
                             [](const AccessibleAncestor& m) { return m.role == "menu"; });
    if (!named && !hit.menu.empty()) e->ancestors.push_back({hit.menu, "menu"});
    return e;
  }
  auto element = innermost_at(*a, window.get(), x, y);
  return describe(*a, element ? element.get() : window.get(), window.get());
}

// The application's top-level window titled `title`, or its only one.
Ref<AtspiAccessible> window_titled(const Atspi& a, AtspiAccessible* app, const std::string& title) {
  int count = child_count(a, app);
  if (count == 1) return child(a, app, 0);
  for (int i = 0; i < count; ++i) {
    auto window = child(a, app, i);
    if (window && name_of(a, window.get()) == title) return window;
  }
  return Ref<AtspiAccessible>(a, nullptr);
}

std::optional<std::string> page_address(ProcessId pid, const std::string& title, int timeout_ms) {
  const Atspi* a = session(timeout_ms);
  if (!a) return std::nullopt;
  handle_pending_events(*a);
  auto app = application_of(*a, pid);
  if (!app) return std::nullopt;
  auto window = window_titled(*a, app.get(), title);
  if (!window) {
    known_applications().erase(pid);
    return std::nullopt;
  }
  // The outermost showing document is the page; the documents inside it are its frames,
  // and the pages of hidden tabs are not showing.
  auto documents = showing_of_roles(*a, window.get(), {ATSPI_ROLE_DOCUMENT_WEB});
  if (documents.empty()) return std::nullopt;
  Ref<AtspiDocument> document(*a, a->atspi_accessible_get_document_iface(documents.front().get()));
  if (!document) return std::nullopt;
  // Chromium names the address "URI", Firefox "DocURL".
  for (const char* key : {"URI", "DocURL"}) {
    GError* error = nullptr;
    std::string address =
        take_text(*a, a->atspi_document_get_attribute_value(document.get(), const_cast<gchar*>(key), &error));
    if (!failed(*a, error) && !address.empty()) return address;
  }
  return std::nullopt;
}

// The one thread that calls libatspi. Never destroyed: it may be waiting on a program while
// the process exits.
BoundedWorker& atspi_worker() {
  static BoundedWorker* worker = new BoundedWorker();
  return *worker;
}

}  // namespace

std::optional<AccessibleElement> accessible_element_of_process(ProcessId pid, const std::string& title,
                                                               int x, int y, bool in_popup,
                                                               std::chrono::milliseconds timeout) {
  auto deadline = BoundedWorker::Clock::now() + timeout;
  int timeout_ms = static_cast<int>(std::max<long long>(timeout.count(), 1));
  return atspi_worker().run<AccessibleElement>(
      deadline, [=] { return query(pid, title, x, y, in_popup, timeout_ms); });
}

std::optional<std::string> page_address_of_process(ProcessId pid, const std::string& title,
                                                   std::chrono::milliseconds timeout) {
  auto deadline = BoundedWorker::Clock::now() + timeout;
  int timeout_ms = static_cast<int>(std::max<long long>(timeout.count(), 1));
  return atspi_worker().run<std::string>(deadline, [=] { return page_address(pid, title, timeout_ms); });
}

}  // namespace clickory::platform::x11
