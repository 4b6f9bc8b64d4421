// MSAA: AccessibleObjectFromPoint, then the object's name, role and state and its parents.
// Wine implements it for the standard controls and menus. Every call goes to the program
// under the point, which may hang: all of them run on the thread of a BoundedWorker, which
// keeps COM initialised for itself.

#include "platform/win32/win32_accessibility.h"

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <string>

#include "platform/bounded_worker.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform::win32 {
namespace {

using Microsoft::WRL::ComPtr;

constexpr int MAX_DEPTH = 64;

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

const char* role_word(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_PUSHBUTTON: return "button";
    case ROLE_SYSTEM_CHECKBUTTON: return "check box";
    case ROLE_SYSTEM_RADIOBUTTON: return "radio button";
    case ROLE_SYSTEM_MENUITEM: return "menu item";
    case ROLE_SYSTEM_MENUPOPUP: return "menu";
    case ROLE_SYSTEM_MENUBAR: return "menu bar";
    case ROLE_SYSTEM_TEXT: return "text field";
    case ROLE_SYSTEM_COMBOBOX: return "combo box";
    case ROLE_SYSTEM_LISTITEM: return "list item";
    case ROLE_SYSTEM_LIST: return "list";
    case ROLE_SYSTEM_PAGETAB: return "tab";
    case ROLE_SYSTEM_LINK: return "link";
    case ROLE_SYSTEM_SLIDER: return "slider";
    case ROLE_SYSTEM_SPINBUTTON: return "spin box";
    case ROLE_SYSTEM_DIALOG: return "dialog";
    case ROLE_SYSTEM_WINDOW:
    case ROLE_SYSTEM_CLIENT: return "window";
    case ROLE_SYSTEM_STATICTEXT: return "label";
    case ROLE_SYSTEM_CELL: return "cell";
    case ROLE_SYSTEM_OUTLINEITEM: return "tree item";
    case ROLE_SYSTEM_GRAPHIC: return "icon";
    case ROLE_SYSTEM_SCROLLBAR: return "scroll bar";
    case ROLE_SYSTEM_TOOLBAR: return "tool bar";
    case ROLE_SYSTEM_GROUPING: return "group";
    case ROLE_SYSTEM_TITLEBAR: return "title bar";
    default: return nullptr;
  }
}

std::string name_of(IAccessible* object, const VARIANT& child) {
  BSTR name = nullptr;
  if (FAILED(object->get_accName(child, &name)) || !name) return {};
  std::string text = to_utf8(std::wstring_view(name, SysStringLen(name)));
  SysFreeString(name);
  return text;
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
    std::string name = name_of(current.Get(), self.v);
    std::string role = role_of(current.Get(), self.v);
    if (!name.empty() && role != "window" && role != "title bar") ancestors.push_back({name, role});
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

std::optional<AccessibleElement> query(int x, int y) {
  // Once per worker thread, which lives for the whole process.
  static thread_local HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return std::nullopt;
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

}  // namespace

std::optional<AccessibleElement> accessible_element_at_point(int x, int y, std::chrono::milliseconds timeout) {
  // Never destroyed: its thread may be waiting on a program while the process exits.
  static BoundedWorker* worker = new BoundedWorker();
  return worker->run<AccessibleElement>(BoundedWorker::Clock::now() + timeout, [=] { return query(x, y); });
}

}  // namespace clickory::platform::win32
