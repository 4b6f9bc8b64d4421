// UI Automation first: ElementFromPoint, then the element's name, control type and password
// flag and its parents in the control view. Where it gives nothing useful (no UI Automation,
// a point it does not answer for, an element without name or known kind, the top-level
// window itself), MSAA: AccessibleObjectFromPoint, then the object's name, role and state and
// its parents. Wine implements MSAA for the standard controls and menus, and UI Automation
// only in part. Every call goes to the program under the point, which may hang: all of them
// run on the thread of a BoundedWorker, which keeps COM initialised for itself.

#include "platform/win32/win32_accessibility.h"

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/bounded_worker.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_uia.h"

namespace clickory::platform::win32 {
namespace {

using Microsoft::WRL::ComPtr;
using uia::IUIAutomation;
using uia::IUIAutomationElement;
using uia::IUIAutomationTreeWalker;

constexpr int MAX_DEPTH = 64;
// How far a search for a browser's page goes: the objects looked at, and the children of one.
constexpr int MAX_OBJECTS_SEARCHED = 2000;
constexpr LONG MAX_CHILDREN_SEARCHED = 256;

// The thread every call goes through. Never destroyed: it may be waiting on a program while
// the process exits.
BoundedWorker& accessibility_worker() {
  static BoundedWorker* worker = new BoundedWorker();
  return *worker;
}

// A VARIANT that clears itself.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  explicit Variant(LONG child) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
  }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// The shared role words, each with the MSAA role and the UI Automation control type of that
// kind (0 where the interface has none).
struct RoleWord {
  long role;
  long control_type;
  const char* word;
};

constexpr RoleWord kRoleWords[] = {
    {ROLE_SYSTEM_PUSHBUTTON, uia::ButtonControl, "button"},
    {ROLE_SYSTEM_CHECKBUTTON, uia::CheckBoxControl, "check box"},
    {ROLE_SYSTEM_RADIOBUTTON, uia::RadioButtonControl, "radio button"},
    {ROLE_SYSTEM_MENUITEM, uia::MenuItemControl, "menu item"},
    {ROLE_SYSTEM_MENUPOPUP, uia::MenuControl, "menu"},
    {ROLE_SYSTEM_MENUBAR, uia::MenuBarControl, "menu bar"},
    {ROLE_SYSTEM_TEXT, uia::EditControl, "text field"},
    {0, uia::DocumentControl, "text field"},
    {ROLE_SYSTEM_COMBOBOX, uia::ComboBoxControl, "combo box"},
    {ROLE_SYSTEM_LISTITEM, uia::ListItemControl, "list item"},
    {ROLE_SYSTEM_LIST, uia::ListControl, "list"},
    {ROLE_SYSTEM_PAGETAB, uia::TabItemControl, "tab"},
    {ROLE_SYSTEM_LINK, uia::HyperlinkControl, "link"},
    {ROLE_SYSTEM_SLIDER, uia::SliderControl, "slider"},
    {ROLE_SYSTEM_SPINBUTTON, uia::SpinnerControl, "spin box"},
    // UI Automation tells a dialog by a property of a window (is_dialog below).
    {ROLE_SYSTEM_DIALOG, 0, "dialog"},
    {ROLE_SYSTEM_WINDOW, uia::WindowControl, "window"},
    {ROLE_SYSTEM_CLIENT, 0, "window"},
    {ROLE_SYSTEM_STATICTEXT, uia::TextControl, "label"},
    {ROLE_SYSTEM_CELL, uia::DataItemControl, "cell"},
    {ROLE_SYSTEM_OUTLINEITEM, uia::TreeItemControl, "tree item"},
    {ROLE_SYSTEM_GRAPHIC, uia::ImageControl, "icon"},
    {ROLE_SYSTEM_SCROLLBAR, uia::ScrollBarControl, "scroll bar"},
    {ROLE_SYSTEM_TOOLBAR, uia::ToolBarControl, "tool bar"},
    {ROLE_SYSTEM_GROUPING, uia::GroupControl, "group"},
    {ROLE_SYSTEM_TITLEBAR, uia::TitleBarControl, "title bar"},
};

// The word of an MSAA role (`kind` &RoleWord::role) or control type (&RoleWord::control_type).
const char* word_for(long RoleWord::*kind, long value) {
  if (value == 0) return nullptr;
  for (const RoleWord& row : kRoleWords)
    if (row.*kind == value) return row.word;
  return nullptr;
}

const char* role_word(LONG role) { return word_for(&RoleWord::role, role); }

// An ancestor is listed by name; windows and title bars only repeat the window's caption.
void add_named_ancestor(std::vector<AccessibleAncestor>& ancestors, std::string name, std::string role) {
  if (!name.empty() && role != "window" && role != "title bar") ancestors.push_back({std::move(name), std::move(role)});
}

// The text of a string the callee allocated, which is freed.
std::string taken(BSTR text) {
  if (!text) return {};
  std::string utf8 = to_utf8(std::wstring_view(text, SysStringLen(text)));
  SysFreeString(text);
  return utf8;
}

std::string name_of(IAccessible* object, const VARIANT& child) {
  BSTR name = nullptr;
  if (FAILED(object->get_accName(child, &name))) return {};
  return taken(name);
}

std::string role_of(IAccessible* object, const VARIANT& child, LONG* raw = nullptr) {
  Variant role;
  if (FAILED(object->get_accRole(child, &role.v)) || role.v.vt != VT_I4) return {};
  if (raw) *raw = role.v.lVal;
  if (const char* word = role_word(role.v.lVal)) return word;
  wchar_t text[128] = {};
  UINT length = GetRoleTextW(static_cast<DWORD>(role.v.lVal), text, 128);
  return to_utf8(std::wstring_view(text, length));
}

bool is_protected(IAccessible* object, const VARIANT& child) {
  Variant state;
  return SUCCEEDED(object->get_accState(child, &state.v)) && state.v.vt == VT_I4 &&
         (state.v.lVal & STATE_SYSTEM_PROTECTED);
}

ComPtr<IAccessible> parent_of(IAccessible* object) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IAccessible> parent;
  if (FAILED(object->get_accParent(&dispatch)) || !dispatch) return parent;
  dispatch.As(&parent);
  return parent;
}

// The named ancestors up to the top-level window. A simple child's first ancestor is the
// object that answered for it.
std::vector<AccessibleAncestor> named_ancestors(ComPtr<IAccessible> holder, bool element_is_child) {
  std::vector<AccessibleAncestor> ancestors;
  Variant self(CHILDID_SELF);
  ComPtr<IAccessible> current = element_is_child ? holder : parent_of(holder.Get());
  for (int depth = 0; depth < MAX_DEPTH && current; ++depth) {
    add_named_ancestor(ancestors, name_of(current.Get(), self.v), role_of(current.Get(), self.v));
    current = parent_of(current.Get());
  }
  return ancestors;
}

// Descends from a window object to what lies under the point inside it: some systems (Wine)
// answer AccessibleObjectFromPoint with the control's window rather than the control.
void descend(ComPtr<IAccessible>& object, Variant& child, int x, int y) {
  for (int depth = 0; depth < 8; ++depth) {
    if (child.v.vt != VT_I4 || child.v.lVal != CHILDID_SELF) return;
    Variant hit;
    if (object->accHitTest(x, y, &hit.v) != S_OK) return;
    if (hit.v.vt == VT_I4) {
      if (hit.v.lVal != CHILDID_SELF) VariantCopy(&child.v, &hit.v);
      return;
    }
    ComPtr<IAccessible> inner;
    if (hit.v.vt != VT_DISPATCH || !hit.v.pdispVal || FAILED(hit.v.pdispVal->QueryInterface(IID_PPV_ARGS(&inner))) ||
        inner.Get() == object.Get())
      return;
    object = inner;
  }
}

std::optional<AccessibleElement> from_active_accessibility(int x, int y) {
  ComPtr<IAccessible> object;
  Variant child;
  if (FAILED(AccessibleObjectFromPoint(POINT{x, y}, &object, &child.v)) || !object) return std::nullopt;
  descend(object, child, x, y);
  AccessibleElement e;
  LONG role = 0;
  e.role = role_of(object.Get(), child.v, &role);
  e.is_password = is_protected(object.Get(), child.v);
  if (e.is_password) e.role = "password field";
  // A control that only tells it is a window (Wine's answer for standard controls) is of an
  // unknown kind, not the top-level window that the caption names anyway.
  HWND control = nullptr;
  if (e.role == "window" && SUCCEEDED(WindowFromAccessibleObject(object.Get(), &control)) && control &&
      GetAncestor(control, GA_ROOT) != control)
    e.role.clear();
  if (!e.is_password) e.name = name_of(object.Get(), child.v);
  bool is_child = child.v.vt == VT_I4 && child.v.lVal != CHILDID_SELF;
  e.ancestors = named_ancestors(object, is_child);
  return e;
}

// The thread's UI Automation, made once and kept while the thread lives; nothing where the
// system has none.
IUIAutomation* automation_of_thread() {
  static thread_local IUIAutomation* automation = [] {
    IUIAutomation* made = nullptr;
    if (FAILED(CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made))))
      return static_cast<IUIAutomation*>(nullptr);
    return made;
  }();
  return automation;
}

std::string localized_type_of(IUIAutomationElement* element) {
  BSTR type = nullptr;
  if (FAILED(element->get_CurrentLocalizedControlType(&type))) return {};
  return taken(type);
}

// A window that is a dialog: the property says so where the system has it (Windows 10 1809
// on), else the kind's name.
bool is_dialog(IUIAutomationElement* element) {
  Variant dialog;
  if (SUCCEEDED(element->GetCurrentPropertyValue(UIA_IsDialogPropertyId, &dialog.v)) && dialog.v.vt == VT_BOOL)
    return dialog.v.boolVal != VARIANT_FALSE;
  return localized_type_of(element) == "dialog";
}

// The element's role word, or the system's own name of its kind; `known` tells which.
std::string role_of(IUIAutomationElement* element, bool* known = nullptr) {
  int type = 0;
  if (FAILED(element->get_CurrentControlType(&type))) return {};
  const char* word = word_for(&RoleWord::control_type, type);
  if (known) *known = word != nullptr;
  if (type == uia::WindowControl && is_dialog(element)) return "dialog";
  return word ? word : localized_type_of(element);
}

std::string name_of(IUIAutomationElement* element) {
  BSTR name = nullptr;
  if (FAILED(element->get_CurrentName(&name))) return {};
  return taken(name);
}

// A top-level window (or the desktop), which the caption and the window itself tell about.
bool is_top_level(IUIAutomationElement* element) {
  void* handle = nullptr;
  if (FAILED(element->get_CurrentNativeWindowHandle(&handle)) || !handle) return false;
  HWND window = static_cast<HWND>(handle);
  return window == GetDesktopWindow() || GetAncestor(window, GA_ROOT) == window;
}

// The named ancestors in the control view, up to the top-level window.
std::vector<AccessibleAncestor> named_ancestors(IUIAutomation* automation, IUIAutomationElement* element) {
  std::vector<AccessibleAncestor> ancestors;
  ComPtr<IUIAutomationTreeWalker> walker;
  if (FAILED(automation->get_ControlViewWalker(&walker)) || !walker) return ancestors;
  ComPtr<IUIAutomationElement> current = element;
  for (int depth = 0; depth < MAX_DEPTH; ++depth) {
    ComPtr<IUIAutomationElement> parent;
    if (FAILED(walker->GetParentElement(current.Get(), &parent)) || !parent || is_top_level(parent.Get())) break;
    add_named_ancestor(ancestors, name_of(parent.Get()), role_of(parent.Get()));
    current = parent;
  }
  return ancestors;
}

std::optional<AccessibleElement> from_ui_automation(int x, int y) {
  IUIAutomation* automation = automation_of_thread();
  ComPtr<IUIAutomationElement> element;
  if (!automation || FAILED(automation->ElementFromPoint(POINT{x, y}, &element)) || !element ||
      is_top_level(element.Get()))
    return std::nullopt;
  AccessibleElement e;
  BOOL password = FALSE;
  e.is_password = SUCCEEDED(element->get_CurrentIsPassword(&password)) && password;
  bool known = true;
  e.role = e.is_password ? "password field" : role_of(element.Get(), &known);
  if (!e.is_password) e.name = name_of(element.Get());
  if (e.name.empty() && !known) return std::nullopt;
  e.ancestors = named_ancestors(automation, element.Get());
  return e;
}

// COM for the worker thread, once; false where it cannot be had.
bool com_ready() {
  // Once per worker thread, which lives for the whole process.
  static thread_local HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return SUCCEEDED(com);
}

std::optional<AccessibleElement> query(int x, int y, AccessibilityInterface through) {
  if (!com_ready()) return std::nullopt;
  if (through != AccessibilityInterface::active_accessibility) {
    std::optional<AccessibleElement> element = from_ui_automation(x, y);
    if (element || through == AccessibilityInterface::ui_automation) return element;
  }
  return from_active_accessibility(x, y);
}

// The children of an object that are objects of their own (simple children cannot hold a
// document).
std::vector<ComPtr<IAccessible>> object_children(IAccessible* object) {
  std::vector<ComPtr<IAccessible>> children;
  LONG count = 0;
  if (FAILED(object->get_accChildCount(&count)) || count <= 0) return children;
  count = std::min<LONG>(count, MAX_CHILDREN_SEARCHED);
  std::vector<VARIANT> slots(static_cast<std::size_t>(count));
  for (auto& slot : slots) VariantInit(&slot);
  LONG got = 0;
  if (SUCCEEDED(AccessibleChildren(object, 0, count, slots.data(), &got))) {
    for (LONG i = 0; i < got && i < count; ++i) {
      ComPtr<IAccessible> child;
      if (slots[i].vt == VT_DISPATCH && slots[i].pdispVal &&
          SUCCEEDED(slots[i].pdispVal->QueryInterface(IID_PPV_ARGS(&child))))
        children.push_back(child);
    }
  }
  for (auto& slot : slots) VariantClear(&slot);
  return children;
}

// Browsers give the page the document role with its address as the value (Chromium-based
// browsers and Firefox alike). The search goes breadth first, so the page comes before the
// documents of its frames, and skips what is not shown (the pages of hidden tabs).
std::optional<std::string> page_address_in(HWND window) {
  if (!com_ready()) return std::nullopt;
  ComPtr<IAccessible> root;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_PPV_ARGS(&root))) || !root) return std::nullopt;
  Variant self(CHILDID_SELF);
  std::deque<ComPtr<IAccessible>> waiting{root};
  for (int visited = 0; !waiting.empty() && visited < MAX_OBJECTS_SEARCHED; ++visited) {
    ComPtr<IAccessible> object = waiting.front();
    waiting.pop_front();
    Variant state;
    if (SUCCEEDED(object->get_accState(self.v, &state.v)) && state.v.vt == VT_I4 &&
        (state.v.lVal & STATE_SYSTEM_INVISIBLE))
      continue;
    LONG role = 0;
    role_of(object.Get(), self.v, &role);
    if (role == ROLE_SYSTEM_DOCUMENT) {
      BSTR value = nullptr;
      if (SUCCEEDED(object->get_accValue(self.v, &value))) {
        std::string address = taken(value);
        if (!address.empty()) return address;
      }
    }
    for (auto& child : object_children(object.Get())) waiting.push_back(child);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> page_address_of_window(HWND window, std::chrono::milliseconds timeout) {
  return accessibility_worker().run<std::string>(BoundedWorker::Clock::now() + timeout,
                                                 [=] { return page_address_in(window); });
}

std::optional<AccessibleElement> accessible_element_at_point(int x, int y, std::chrono::milliseconds timeout,
                                                             AccessibilityInterface through) {
  return accessibility_worker().run<AccessibleElement>(BoundedWorker::Clock::now() + timeout,
                                                      [=] { return query(x, y, through); });
}

}  // namespace clickory::platform::win32
