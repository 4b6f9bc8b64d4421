// The Win32 backend: every service is one or a few calls of user32, gdi32 and psapi.
// windows.h first: psapi.h and tlhelp32.h use its types.
#include <windows.h>
// clang-format off
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_accessibility.h"
#include "platform/win32/win32_graphics.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_text.h"

namespace clickory::platform {
namespace {

using win32::from_hwnd;
using win32::last_error_text;
using win32::to_hwnd;

constexpr BYTE kAltKey = 18;  // VK_MENU

// Rectangles, grabs and hook positions must all be physical pixels, or they disagree on
// every monitor that is scaled. Systems before Windows 10 1703 lack the per-monitor mode;
// there the process is made aware of the system scale at least.
void become_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto set_context = user32 ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                  GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                            : nullptr;
  if (set_context && set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  // Already set (by a manifest or an earlier backend) is fine too.
  if (set_context && GetLastError() == ERROR_ACCESS_DENIED) return;
  SetProcessDPIAware();
}

std::string decimal(WindowHandle hwnd) { return std::to_string(hwnd); }

// Shares the input state of the foreground window's thread with ours while alive; the
// system lets a thread that shares it change the foreground window.
class ThreadInputAttachment {
 public:
  ThreadInputAttachment(DWORD foreground_thread, DWORD own_thread)
      : from_(foreground_thread), to_(own_thread) {
    // Nothing to share with no foreground window, or when it is ours already.
    if (from_ == 0 || from_ == to_) return;
    if (!AttachThreadInput(from_, to_, TRUE)) {
      throw PlatformError(last_error_text("AttachThreadInput failed"));
    }
    attached_ = true;
  }
  ~ThreadInputAttachment() {
    if (attached_) AttachThreadInput(from_, to_, FALSE);
  }
  ThreadInputAttachment(const ThreadInputAttachment&) = delete;
  ThreadInputAttachment& operator=(const ThreadInputAttachment&) = delete;

 private:
  DWORD from_;
  DWORD to_;
  bool attached_ = false;
};

// The system treats a tool that has just sent input as the user's choice, which keeps a
// later foreground change from being refused.
void tap_alt() {
  keybd_event(kAltKey, 0, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  keybd_event(kAltKey, 0, KEYEVENTF_KEYUP, 0);
}

class Win32Platform : public Platform {
 public:
  Win32Platform() { become_dpi_aware(); }

  std::string name() const override { return "win32"; }

  std::vector<WindowHandle> enum_windows() override {
    std::vector<WindowHandle> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
          reinterpret_cast<std::vector<WindowHandle>*>(data)->push_back(from_hwnd(hwnd));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
  }

  bool is_window(WindowHandle hwnd) override { return IsWindow(to_hwnd(hwnd)) != FALSE; }

  bool is_window_visible(WindowHandle hwnd) override {
    return IsWindowVisible(to_hwnd(hwnd)) != FALSE;
  }

  std::string get_window_text(WindowHandle hwnd) override {
    const int length = GetWindowTextLengthW(to_hwnd(hwnd));
    if (length <= 0) return {};
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(to_hwnd(hwnd), title.data(), length + 1);
    title.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return win32::to_utf8(title);
  }

  std::optional<WindowHandle> get_foreground_window() override {
    HWND hwnd = GetForegroundWindow();
    if (!hwnd) return std::nullopt;
    return from_hwnd(hwnd);
  }

  std::optional<Rect> get_window_rect(WindowHandle hwnd) override {
    RECT r{};
    if (!GetWindowRect(to_hwnd(hwnd), &r)) return std::nullopt;
    return Rect{r.left, r.top, r.right, r.bottom};
  }

  VirtualScreen get_virtual_screen() override {
    VirtualScreen vs{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (vs.width <= 0 || vs.height <= 0) throw PlatformError("the system reports no desktop");
    return vs;
  }

  bool is_tool_window(WindowHandle hwnd) override {
    return (GetWindowLongW(to_hwnd(hwnd), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
  }

  std::optional<ProcessId> get_window_process_id(WindowHandle hwnd) override {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(to_hwnd(hwnd), &pid) == 0) return std::nullopt;
    return pid;
  }

  ProcessId own_process_id() override { return GetCurrentProcessId(); }

  std::vector<ProcessId> enum_processes() override {
    std::vector<DWORD> ids(1024);
    for (;;) {
      const DWORD capacity = static_cast<DWORD>(ids.size() * sizeof(DWORD));
      DWORD used = 0;
      if (!EnumProcesses(ids.data(), capacity, &used)) return {};
      if (used < capacity) {
        ids.resize(used / sizeof(DWORD));
        return {ids.begin(), ids.end()};
      }
      ids.resize(ids.size() * 2);  // a full buffer may have cut the list short
    }
  }

  std::string get_process_image_path(ProcessId pid) override {
    win32::KernelHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD size = static_cast<DWORD>(path.size());
      const DWORD copied = GetModuleFileNameExW(process.get(), nullptr, path.data(), size);
      if (copied == 0) return {};
      if (copied < size || path.size() >= 32768) {
        path.resize(copied);
        return win32::to_utf8(path);
      }
      path.resize(path.size() * 2);  // the path filled the buffer: it may be cut
    }
  }

  std::optional<ProcessId> get_parent_process_id(ProcessId pid) override {
    HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE) return std::nullopt;
    win32::KernelHandle snapshot(taken);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ProcessID != pid) continue;
      if (entry.th32ParentProcessID == 0 || entry.th32ParentProcessID == pid) return std::nullopt;
      return entry.th32ParentProcessID;
    }
    return std::nullopt;
  }

  std::optional<WindowHandle> top_level_window_at(int x, int y) override {
    const POINT point{x, y};
    if (!MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) return std::nullopt;
    HWND under = WindowFromPoint(point);
    if (!under) return std::nullopt;
    HWND root = GetAncestor(under, GA_ROOT);
    if (!root) root = under;
    if (root == GetDesktopWindow()) return std::nullopt;
    return from_hwnd(root);
  }

  bool is_popup_of(WindowHandle window, WindowHandle owner) override {
    HWND popup = to_hwnd(window);
    if (window == owner || !IsWindow(popup) || !IsWindow(to_hwnd(owner))) return false;
    // Menus (#32768), drop-down lists and the like: a pop-up with no caption of its own.
    LONG_PTR style = GetWindowLongPtrW(popup, GWL_STYLE);
    if (!(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION) return false;
    DWORD popup_pid = 0, owner_pid = 0;
    GetWindowThreadProcessId(popup, &popup_pid);
    GetWindowThreadProcessId(to_hwnd(owner), &owner_pid);
    return popup_pid != 0 && popup_pid == owner_pid;
  }

  std::optional<AccessibleElement> accessible_element_at(
      WindowHandle hwnd, int x, int y, std::chrono::milliseconds timeout) override {
    (void)hwnd;  // the press already landed in it; the object under the point answers
    return win32::accessible_element_at_point(x, y, timeout);
  }

  std::optional<std::string> page_address_of(WindowHandle hwnd,
                                             std::chrono::milliseconds timeout) override {
    if (!IsWindow(to_hwnd(hwnd))) return std::nullopt;
    return win32::page_address_of_window(to_hwnd(hwnd), timeout);
  }

  void restore_window(WindowHandle hwnd) override {
    SetLastError(ERROR_SUCCESS);
    // The result is the earlier visibility, not success; a bad handle shows in the error.
    if (!ShowWindow(to_hwnd(hwnd), SW_RESTORE) && GetLastError() != ERROR_SUCCESS) {
      throw PlatformError(last_error_text("ShowWindow failed for window " + decimal(hwnd)));
    }
  }

  void activate_window(WindowHandle hwnd) override {
    HWND foreground = GetForegroundWindow();
    const DWORD foreground_thread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    ThreadInputAttachment attachment(foreground_thread, GetCurrentThreadId());
    if (!SetForegroundWindow(to_hwnd(hwnd))) {
      throw PlatformError("SetForegroundWindow refused window " + decimal(hwnd));
    }
    tap_alt();
  }

  std::unique_ptr<ScreenGrabber> open_screen_grabber() override {
    return win32::open_screen_grabber();
  }

  std::optional<RgbImage> print_window(WindowHandle hwnd) override {
    return win32::print_window(hwnd);
  }

  std::unique_ptr<InputListener> create_mouse_listener(MouseCallback on_event) override {
    return win32::create_mouse_listener(std::move(on_event));
  }

  std::unique_ptr<InputListener> create_keyboard_listener(KeyCallback on_event) override {
    return win32::create_keyboard_listener(std::move(on_event));
  }
};

}  // namespace

std::shared_ptr<Platform> make_native_platform() { return std::make_shared<Win32Platform>(); }

}  // namespace clickory::platform
