#pragma once
// The part of UI Automation's client interfaces that the accessibility service calls.
// mingw-w64's uiautomationclient.h (10.0) holds only the property and pattern ids, not the
// interfaces, the class id or the control type ids: they are declared here, each interface's
// methods in the order of the system's tables, up to the last one this backend calls. Nothing here
// is implemented, so the methods after it may stay undeclared.

#include <oleauto.h>
#include <uiautomationclient.h>
#include <unknwn.h>
#include <windows.h>

namespace clickory::platform::win32::uia {

using PropertyId = int;
using PatternId = int;
using ControlTypeId = int;

// Passed by the methods before the ones called; never used here.
struct IUIAutomationCacheRequest;
struct IUIAutomationCondition;
struct IUIAutomationElementArray;
using TreeScope = int;

inline constexpr CLSID CLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};

struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtime_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                                              IUIAutomationElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(TreeScope scope, IUIAutomationCondition* condition,
                                            IUIAutomationElementArray** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(TreeScope scope,
                                                        IUIAutomationCondition* condition,
                                                        IUIAutomationCacheRequest* cache,
                                                        IUIAutomationElement** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(TreeScope scope,
                                                      IUIAutomationCondition* condition,
                                                      IUIAutomationCacheRequest* cache,
                                                      IUIAutomationElementArray** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUIAutomationCacheRequest* cache,
                                                      IUIAutomationElement** updated) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PropertyId property,
                                                            VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PropertyId property,
                                                              BOOL ignore_default,
                                                              VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(PropertyId property, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(PropertyId property,
                                                             BOOL ignore_default,
                                                             VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PatternId pattern, REFIID riid,
                                                        void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(PatternId pattern, REFIID riid,
                                                       void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(PatternId pattern, IUnknown** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(PatternId pattern, IUnknown** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedParent(IUIAutomationElement** parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(IUIAutomationElementArray** children) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(ControlTypeId* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* focused) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(BOOL* focusable) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHelpText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentCulture(int* culture) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement(BOOL* is_control) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement(BOOL* is_content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* is_password) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(void** hwnd) = 0;
};

struct IUIAutomationTreeWalker : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element,
                                                     IUIAutomationElement** parent) = 0;
};

struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* first,
                                                    IUIAutomationElement* second, BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY* first, SAFEARRAY* second,
                                                      BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(void* hwnd,
                                                      IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point,
                                                     IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(IUIAutomationCacheRequest* cache,
                                                             IUIAutomationElement** root) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(void* hwnd,
                                                                IUIAutomationCacheRequest* cache,
                                                                IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT point,
                                                               IUIAutomationCacheRequest* cache,
                                                               IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(IUIAutomationCacheRequest* cache,
                                                                IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition* condition,
                                                     IUIAutomationTreeWalker** walker) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
};

// UIA_ButtonControlTypeId and the rest, as the system numbers them.
enum : ControlTypeId {
  ButtonControl = 50000,
  CheckBoxControl = 50002,
  ComboBoxControl = 50003,
  EditControl = 50004,
  HyperlinkControl = 50005,
  ImageControl = 50006,
  ListItemControl = 50007,
  ListControl = 50008,
  MenuControl = 50009,
  MenuBarControl = 50010,
  MenuItemControl = 50011,
  RadioButtonControl = 50013,
  ScrollBarControl = 50014,
  SliderControl = 50015,
  SpinnerControl = 50016,
  TabItemControl = 50019,
  TextControl = 50020,
  ToolBarControl = 50021,
  TreeItemControl = 50024,
  GroupControl = 50026,
  DataItemControl = 50029,
  DocumentControl = 50030,
  WindowControl = 50032,
  TitleBarControl = 50037,
};

}  // namespace clickory::platform::win32::uia

__CRT_UUID_DECL(clickory::platform::win32::uia::IUIAutomation, 0x30cbe57d, 0xd9d0, 0x452a, 0xab,
                0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee)
__CRT_UUID_DECL(clickory::platform::win32::uia::IUIAutomationElement, 0xd22108aa, 0x8ac5, 0x49a5,
                0x83, 0x7b, 0x37, 0xbb, 0xb3, 0xd7, 0x59, 0x1e)
__CRT_UUID_DECL(clickory::platform::win32::uia::IUIAutomationTreeWalker, 0x4042c624, 0x389c, 0x4afc,
                0xa6, 0x30, 0x9d, 0xf8, 0x54, 0xa5, 0x41, 0xfc)
