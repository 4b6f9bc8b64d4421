// Conformance of the Win32 backend, run under Wine (or on Windows) against windows this
// program creates itself. No GoogleTest exists for the cross build: a plain main, a small
// check macro, and "N passed, N failed" as the last line (exit code 1 on any failure).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_accessibility.h"

// The small services beside the interface, where this tree has them.
#if __has_include("platform/file_times.h") && __has_include("platform/dynamic_library.h") && \
    __has_include("platform/program_path.h") && __has_include("platform/app_identity.h")
#define CLICKORY_HAS_SERVICES 1
#include <ctime>
#include <filesystem>
#include <fstream>

#include <objbase.h>

#include "platform/app_identity.h"
#include "platform/dynamic_library.h"
#include "platform/file_times.h"
#include "platform/program_path.h"
#endif

namespace {

using namespace clickory;
using namespace clickory::platform;
using namespace std::chrono_literals;

int g_passed = 0;
int g_failed = 0;

void check(bool ok, const std::string& what, int line) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("  FAILED line %d: %s\n", line, what.c_str());
  }
}

#define CHECK(cond) check(static_cast<bool>(cond), #cond, __LINE__)
#define CHECK_EQ(a, b) check((a) == (b), std::string(#a " == " #b " (got ") + describe(a) + ")", __LINE__)
#define CHECK_THROWS(type, expr)                          \
  do {                                                    \
    bool thrown = false;                                  \
    try {                                                 \
      expr;                                               \
    } catch (const type&) {                               \
      thrown = true;                                      \
    }                                                     \
    check(thrown, "throws " #type ": " #expr, __LINE__); \
  } while (0)

std::string describe(const std::string& s) { return "\"" + s + "\""; }
std::string describe(int v) { return std::to_string(v); }
std::string describe(unsigned long v) { return std::to_string(v); }
std::string describe(unsigned long long v) { return std::to_string(v); }
std::string describe(unsigned v) { return std::to_string(v); }
std::string describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}
std::string describe(const std::optional<Rect>& r) { return r ? describe(*r) : "nothing"; }
std::string describe(const std::optional<AccessibleElement>& e) {
  if (!e) return "nothing";
  std::string text = "\"" + e->name + "\" (" + e->role + ")" + (e->is_password ? " password" : "");
  for (const AccessibleAncestor& a : e->ancestors) text += " in \"" + a.name + "\" (" + a.role + ")";
  return text;
}
std::string describe(const std::optional<WindowHandle>& h) {
  return h ? std::to_string(*h) : "nothing";
}
std::string describe(const std::optional<ProcessId>& pid) {
  return pid ? std::to_string(*pid) : "nothing";
}

std::wstring wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

WindowHandle handle_of(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// Handles this thread's window messages until `done` holds or the deadline passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Handles pending messages for a short while, for things that have no state to wait on.
void settle(std::chrono::milliseconds span = 150ms) {
  pump_until([] { return false; }, span);
}

// --- test windows -------------------------------------------------------------------

// Painted in one colour; answers WM_PRINTCLIENT with another, so a picture shows which
// path drew it.
struct Colours {
  COLORREF paint;
  COLORREF print;
};

LRESULT CALLBACK test_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* colours = reinterpret_cast<Colours*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  auto fill = [&](HDC dc, COLORREF colour) {
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  };
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (colours) fill(dc, colours->paint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (colours) fill(reinterpret_cast<HDC>(wparam), colours->print);
      return 0;
    case WM_NCDESTROY:
      delete colours;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

const wchar_t* kClassName = L"ClickoryConformanceWindow";

void register_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = test_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
}

struct WindowSpec {
  std::string title = "Clickory - conformance";
  int x = 100, y = 100, width = 200, height = 150;
  COLORREF paint = RGB(128, 128, 128);
  COLORREF print = RGB(128, 128, 128);
  DWORD ex_style = 0;
  DWORD style = WS_POPUP | WS_VISIBLE;
};

// A top-level window of this thread, destroyed with the object unless closed earlier.
class TestWindow {
 public:
  explicit TestWindow(const WindowSpec& s) {
    hwnd_ = CreateWindowExW(s.ex_style, kClassName, wide(s.title).c_str(), s.style, s.x, s.y,
                            s.width, s.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    if (!hwnd_) return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(new Colours{s.paint, s.print}));
    InvalidateRect(hwnd_, nullptr, TRUE);
    UpdateWindow(hwnd_);
    settle(50ms);
  }
  ~TestWindow() { close(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  WindowHandle handle() const { return handle_of(hwnd_); }
  void close() {
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    settle(20ms);
  }

 private:
  HWND hwnd_ = nullptr;
};

// A window owned by another thread, with that thread's own message loop, so that bringing
// our window to the front has to share input state with a foreign thread.
class ForeignThreadWindow {
 public:
  ForeignThreadWindow() {
    thread_ = std::thread([this] {
      WindowSpec wanted;
      wanted.title = "Clickory - foreign thread";
      wanted.x = 600;
      wanted.y = 400;
      HWND hwnd = CreateWindowExW(0, kClassName, wide(wanted.title).c_str(), wanted.style, wanted.x,
                                  wanted.y, wanted.width, wanted.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
      {
        std::lock_guard lock(mutex_);
        hwnd_ = hwnd;
        thread_id_ = GetCurrentThreadId();
        ready_ = true;
      }
      cv_.notify_all();
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == WM_APP) {
          SetForegroundWindow(hwnd);
          std::lock_guard lock(mutex_);
          foreground_done_ = true;
          cv_.notify_all();
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      DestroyWindow(hwnd);
    });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ready_; });
  }
  ~ForeignThreadWindow() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD thread_id() const { return thread_id_; }
  // Makes its window the foreground window from its own thread, and keeps it there for a
  // moment: under Wine without a window manager, X focus events of earlier changes arrive
  // late and can hand the foreground to the desktop window.
  bool take_foreground() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      {
        std::lock_guard lock(mutex_);
        foreground_done_ = false;
      }
      PostThreadMessageW(thread_id_, WM_APP, 0, 0);
      {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 3s, [this] { return foreground_done_; });
      }
      if (!pump_until([this] { return GetForegroundWindow() == hwnd_; })) continue;
      settle(250ms);
      if (GetForegroundWindow() == hwnd_) return true;
    }
    return false;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  HWND hwnd_ = nullptr;
  DWORD thread_id_ = 0;
  bool ready_ = false;
  bool foreground_done_ = false;
};

bool same_colour(const RgbImage& image, int x, int y, COLORREF colour) {
  const std::uint8_t* p = image.at(x, y);
  return p[0] == GetRValue(colour) && p[1] == GetGValue(colour) && p[2] == GetBValue(colour);
}

std::string pixel_text(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = image.at(x, y);
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

bool all_pixels(const RgbImage& image, COLORREF colour) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (!same_colour(image, x, y, colour)) return false;
  return true;
}

// Events a listener reported, read from the test thread.
template <typename Event>
class Recorder {
 public:
  void add(const Event& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
  }
  size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  std::vector<Event> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

INPUT mouse_input(DWORD flags, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.mouseData = data;
  return in;
}

INPUT key_input(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- cases --------------------------------------------------------------------------

void backend_is_native_and_dpi_aware(Platform& p) {
  CHECK_EQ(p.name(), std::string("win32"));
  CHECK_EQ(current()->name(), std::string("win32"));
  CHECK(IsProcessDPIAware());
}

void windows_listed_topmost_first(Platform& p) {
  TestWindow a({.title = "Clickory - z A", .x = 50, .y = 50});
  TestWindow b({.title = "Clickory - z B", .x = 80, .y = 80});
  TestWindow c({.title = "Clickory - z C", .x = 110, .y = 110});
  for (HWND raised : {a.hwnd(), c.hwnd(), b.hwnd()}) {
    SetWindowPos(raised, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    settle(30ms);
  }
  auto order = p.enum_windows();
  auto at = [&](const TestWindow& w) {
    return std::find(order.begin(), order.end(), w.handle()) - order.begin();
  };
  CHECK(at(b) < at(c));
  CHECK(at(c) < at(a));
  CHECK(at(a) < static_cast<long long>(order.size()));
}

void titles_read_as_utf8(Platform& p) {
  const std::string titles[] = {
      "Clickory - plain",
      "Größe – Fenster ✓ 日本語",
      "emoji \xF0\x9F\x98\x80 outside the basic plane",
      "",
  };
  for (const std::string& title : titles) {
    TestWindow w({.title = title});
    CHECK_EQ(p.get_window_text(w.handle()), title);
  }
  TestWindow renamed({.title = "before"});
  SetWindowTextW(renamed.hwnd(), L"after the rename");
  CHECK_EQ(p.get_window_text(renamed.handle()), std::string("after the rename"));
}

void existence_and_visibility(Platform& p) {
  TestWindow w({.title = "Clickory - visibility"});
  CHECK(p.is_window(w.handle()));
  CHECK(p.is_window_visible(w.handle()));
  ShowWindow(w.hwnd(), SW_HIDE);
  CHECK(!p.is_window_visible(w.handle()));
  CHECK(p.is_window(w.handle()));
  const auto listed = p.enum_windows();  // hidden windows are still top-level windows
  CHECK(std::find(listed.begin(), listed.end(), w.handle()) != listed.end());
}

void rectangles_and_desktop(Platform& p) {
  TestWindow w({.x = 100, .y = 120, .width = 300, .height = 200});
  CHECK_EQ(p.get_window_rect(w.handle()), std::optional<Rect>(Rect{100, 120, 400, 320}));
  // Frames reaching past the desktop's edge are reported as they are, not cut.
  TestWindow off({.x = -50, .y = -40, .width = 120, .height = 90});
  CHECK_EQ(p.get_window_rect(off.handle()), std::optional<Rect>(Rect{-50, -40, 70, 50}));
  MoveWindow(w.hwnd(), 10, 20, 30, 40, TRUE);
  CHECK_EQ(p.get_window_rect(w.handle()), std::optional<Rect>(Rect{10, 20, 40, 60}));

  VirtualScreen vs = p.get_virtual_screen();
  if (const char* expected = std::getenv("CLICKORY_EXPECTED_DESKTOP")) {
    CHECK_EQ(std::to_string(vs.width) + "x" + std::to_string(vs.height), std::string(expected));
  }
  CHECK_EQ(vs.x, 0);
  CHECK_EQ(vs.y, 0);
}

void tool_windows_and_owner(Platform& p) {
  TestWindow tool({.title = "Clickory - tool", .ex_style = WS_EX_TOOLWINDOW});
  TestWindow normal({.title = "Clickory - normal"});
  CHECK(p.is_tool_window(tool.handle()));
  CHECK(!p.is_tool_window(normal.handle()));
  CHECK_EQ(p.get_window_process_id(normal.handle()).value_or(0), GetCurrentProcessId());
}

void activation_brings_to_front(Platform& p) {
  TestWindow a({.title = "Clickory - activate A", .x = 100, .y = 100});
  TestWindow b({.title = "Clickory - activate B", .x = 400, .y = 100});
  for (const TestWindow* w : {&a, &b, &a}) {
    p.activate_window(w->handle());
    CHECK(pump_until([&] { return GetForegroundWindow() == w->hwnd(); }));
    CHECK_EQ(p.get_foreground_window(), std::optional<WindowHandle>(w->handle()));
  }
  ShowWindow(b.hwnd(), SW_MINIMIZE);
  settle();
  CHECK(IsIconic(b.hwnd()));
  p.restore_window(b.handle());
  CHECK(pump_until([&] { return !IsIconic(b.hwnd()); }));
}

// The foreground window belongs to another thread: activation attaches to it and must
// detach again, also when the window is refused.
void activation_undoes_thread_attachment(Platform& p) {
  TestWindow mine({.title = "Clickory - attach target", .x = 150, .y = 150});
  ForeignThreadWindow foreign;
  const DWORD me = GetCurrentThreadId();

  CHECK(foreign.take_foreground());
  p.activate_window(mine.handle());
  CHECK(pump_until([&] { return GetForegroundWindow() == mine.hwnd(); }));
  // Detaching what is not attached fails: the backend has already detached.
  CHECK(!AttachThreadInput(foreign.thread_id(), me, FALSE));

  CHECK(foreign.take_foreground());
  HWND gone = CreateWindowExW(0, kClassName, L"gone", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone);
  CHECK_THROWS(PlatformError, p.activate_window(handle_of(gone)));
  CHECK(!AttachThreadInput(foreign.thread_id(), me, FALSE));
}

// Three windows in an L: picture orientation and channel order both show.
void screen_grab_pixels(Platform& p) {
  const COLORREF a = RGB(200, 30, 90), b = RGB(20, 180, 60), c = RGB(40, 70, 230);
  TestWindow top_left({.x = 300, .y = 200, .width = 80, .height = 60, .paint = a});
  TestWindow top_right({.x = 380, .y = 200, .width = 80, .height = 60, .paint = b});
  TestWindow bottom_left({.x = 300, .y = 260, .width = 80, .height = 60, .paint = c});
  for (HWND h : {top_left.hwnd(), top_right.hwnd(), bottom_left.hwnd()}) {
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  settle(300ms);

  auto grabber = p.open_screen_grabber();
  RgbImage whole = grabber->grab(300, 200, 160, 120);
  CHECK_EQ(whole.width, 160);
  CHECK_EQ(whole.height, 120);
  CHECK_EQ(whole.pixels.size(), static_cast<size_t>(160ull * 120 * 3));
  CHECK(same_colour(whole, 0, 0, a));
  CHECK(same_colour(whole, 79, 59, a));
  CHECK(same_colour(whole, 80, 0, b));
  CHECK(same_colour(whole, 159, 59, b));
  CHECK(same_colour(whole, 0, 60, c));
  CHECK(same_colour(whole, 79, 119, c));
  if (!same_colour(whole, 0, 0, a)) std::printf("  top-left pixel is %s\n", pixel_text(whole, 0, 0).c_str());

  RgbImage inner = grabber->grab(310, 205, 20, 10);
  CHECK_EQ(inner.width, 20);
  CHECK(all_pixels(inner, a));

  // A rectangle as wide as the screen is copied in strips of about 50 rows: the rows on
  // either side of each strip's edge (and of the windows' edge) land in place, and a picture
  // handed in again, larger than the next grab, is refilled at the next grab's size.
  RgbImage wide;
  grabber->grab_into(wide, 0, 200, 1280, 120);
  CHECK_EQ(wide.width, 1280);
  CHECK_EQ(wide.height, 120);
  for (int row : {0, 49, 50, 51, 52, 59}) {
    CHECK(same_colour(wide, 300, row, a));
    CHECK(same_colour(wide, 459, row, b));
  }
  for (int row : {60, 101, 102, 103, 119}) CHECK(same_colour(wide, 379, row, c));
  grabber->grab_into(wide, 310, 205, 20, 10);
  CHECK_EQ(wide.width, 20);
  CHECK_EQ(wide.pixels.size(), static_cast<size_t>(20 * 10 * 3));
  CHECK(all_pixels(wide, a));
  CHECK_THROWS(PlatformError, grabber->grab(0, 0, 0, 10));
  CHECK_THROWS(PlatformError, grabber->grab(0, 0, 10, -1));
}

void print_window_uses_the_window_drawing(Platform& p) {
  const COLORREF painted = RGB(10, 10, 10), printed = RGB(250, 120, 5);
  TestWindow w({.x = 100, .y = 300, .width = 120, .height = 70, .paint = painted, .print = printed});
  auto picture = p.print_window(w.handle());
  CHECK(picture.has_value());
  if (picture) {
    CHECK_EQ(picture->width, 120);
    CHECK_EQ(picture->height, 70);
    CHECK(all_pixels(*picture, printed));
  }
  // The fallback exists for windows off the desktop, which a screen grab cannot see.
  MoveWindow(w.hwnd(), -3000, -3000, 90, 40, TRUE);
  settle(50ms);
  auto away = p.print_window(w.handle());
  CHECK(away.has_value());
  if (away) {
    CHECK_EQ(away->width, 90);
    CHECK(all_pixels(*away, printed));
  }
}

void mouse_hook_reports_buttons(Platform& p) {
  TestWindow target({.title = "Clickory - click target", .x = 0, .y = 0, .width = 640, .height = 480});
  Recorder<MouseEvent> seen;
  auto listener = p.create_mouse_listener([&](const MouseEvent& e) { seen.add(e); });
  listener->start();

  struct Case {
    DWORD down, up, data;
    const char* button;
    int x, y;
  };
  const Case cases[] = {
      {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0, "Button.left", 123, 45},
      {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0, "Button.right", 300, 200},
      {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0, "Button.middle", 5, 470},
      {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1, "Button.x1", 400, 10},
      {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON2, "Button.x2", 401, 11},
  };
  for (const Case& c : cases) {
    std::printf("  %s\n", c.button);
    SetCursorPos(c.x, c.y);
    settle(30ms);
    seen.take();  // the move is no press, but drop anything earlier
    INPUT clicks[] = {mouse_input(c.down, c.data), mouse_input(c.up, c.data)};
    CHECK_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    CHECK(pump_until([&] { return seen.size() >= 2; }));
    auto events = seen.take();
    if (events.size() < 2) continue;
    CHECK_EQ(events[0].button, std::string(c.button));
    CHECK_EQ(events[1].button, std::string(c.button));
    CHECK(events[0].pressed);
    CHECK(!events[1].pressed);
    CHECK_EQ(events[0].x, c.x);
    CHECK_EQ(events[0].y, c.y);
  }

  // Stopped from another thread; afterwards no more events arrive.
  std::thread([&] { listener->stop(); }).detach();
  std::atomic<bool> waited{false};
  std::thread waiter([&] {
    listener->wait();
    waited = true;
  });
  CHECK(pump_until([&] { return waited.load(); }));
  waiter.join();
  INPUT late[] = {mouse_input(MOUSEEVENTF_LEFTDOWN), mouse_input(MOUSEEVENTF_LEFTUP)};
  SendInput(2, late, sizeof(INPUT));
  settle(300ms);
  CHECK_EQ(seen.size(), static_cast<size_t>(0));
}

void keyboard_hook_reports_keys(Platform& p) {
  TestWindow target({.title = "Clickory - key target", .x = 0, .y = 0, .width = 320, .height = 240});
  p.activate_window(target.handle());
  pump_until([&] { return GetForegroundWindow() == target.hwnd(); });
  Recorder<KeyEvent> seen;
  auto listener = p.create_keyboard_listener([&](const KeyEvent& e) { seen.add(e); });
  listener->start();

  struct Case {
    std::vector<WORD> held;  // modifiers pressed before the key
    WORD vk;
    const char* character;
    const char* name;
  };
  const Case cases[] = {
      {{}, 'A', "a", "Key.a"},
      {{VK_SHIFT}, 'A', "A", "Key.a"},
      {{}, '7', "7", "Key.7"},
      {{VK_SHIFT}, VK_OEM_COMMA, "<", "Key.comma"},
      {{VK_CONTROL}, 'C', "", "Key.c"},  // control characters are no text
      {{}, VK_RETURN, "", "Key.enter"},
      {{}, VK_SPACE, "", "Key.space"},
      {{}, VK_F5, "", "Key.f5"},
      {{}, VK_ESCAPE, "", "Key.esc"},
  };
  for (const Case& c : cases) {
    std::printf("  key %s\n", c.name);
    std::vector<INPUT> inputs;
    for (WORD m : c.held) inputs.push_back(key_input(m, false));
    inputs.push_back(key_input(c.vk, false));
    inputs.push_back(key_input(c.vk, true));
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) inputs.push_back(key_input(*it, true));
    seen.take();
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Presses only: the modifiers and the key, releases are not reported.
    CHECK(pump_until([&] { return seen.size() >= c.held.size() + 1; }));
    settle(50ms);
    auto events = seen.take();
    CHECK_EQ(events.size(), c.held.size() + 1);
    if (events.empty()) continue;
    CHECK_EQ(events.back().name, std::string(c.name));
    CHECK_EQ(events.back().character, std::string(c.character));
  }
  listener->stop();
  listener->wait();
}

void listener_lifecycle(Platform& p) {
  // Stopped before it started: it never starts, and waiting returns at once.
  auto early = p.create_keyboard_listener([](const KeyEvent&) {});
  early->stop();
  early->start();
  early->wait();
  CHECK(true);
  // Stopped twice, and destroyed while running.
  auto twice = p.create_mouse_listener([](const MouseEvent&) {});
  twice->start();
  twice->stop();
  twice->stop();
  twice->wait();
  CHECK(true);
  auto running = p.create_mouse_listener([](const MouseEvent&) {});
  running->start();
  running.reset();
  CHECK(true);
}

void process_names(Platform& p) {
  auto ids = p.enum_processes();
  CHECK(std::find(ids.begin(), ids.end(), GetCurrentProcessId()) != ids.end());

  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  char own_utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, own, -1, own_utf8, sizeof own_utf8, nullptr, nullptr);
  const std::string name = lower(file_name_of(p.get_process_image_path(GetCurrentProcessId())));
  CHECK_EQ(name, lower(file_name_of(own_utf8)));
  CHECK(name.size() > 4 && name.substr(name.size() - 4) == ".exe");

  // Process 0 cannot be opened; an id nobody has does not exist.
  CHECK_EQ(p.get_process_image_path(0), std::string());
  CHECK_EQ(p.get_process_image_path(0xFFFFFFF0u), std::string());
}

// Where a press lands: the top-level window under the point, frame and children included.
void top_level_window_at_a_point(Platform& p) {
  TestWindow target({.title = "Clickory - press target", .x = 200, .y = 200, .width = 300,
                     .height = 220, .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
  HWND child = CreateWindowExW(0, kClassName, L"child", WS_CHILD | WS_VISIBLE, 20, 20, 60, 40,
                               target.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  TestWindow above({.title = "Clickory - stacked above", .x = 420, .y = 300, .width = 200,
                    .height = 150});
  TestWindow past_edge({.title = "Clickory - past the edge", .x = -60, .y = 600, .width = 200,
                        .height = 100});
  SetWindowPos(above.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  settle();
  RECT frame{}, client{}, child_rect{};
  GetWindowRect(target.hwnd(), &frame);
  GetClientRect(target.hwnd(), &client);
  MapWindowPoints(target.hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  GetWindowRect(child, &child_rect);
  const VirtualScreen vs = p.get_virtual_screen();
  struct Point {
    const char* where;
    int x, y;
    std::optional<WindowHandle> expected;
  };
  const Point points[] = {
      {"in the target", client.left + 150, client.top + 150, target.handle()},
      {"in its title bar", client.left + 100, (frame.top + client.top) / 2, target.handle()},
      {"in a child window", child_rect.left + 10, child_rect.top + 10, target.handle()},
      {"on another window stacked above", 430, 310, above.handle()},
      {"on the bare desktop", vs.x + vs.width - 5, vs.y + vs.height - 5, std::nullopt},
      {"off every screen", vs.x - 10, 650, std::nullopt},
      {"far off every screen", vs.x + vs.width + 100, client.top + 10, std::nullopt},
  };
  CHECK(frame.top < client.top);
  CHECK(child != nullptr);
  for (const Point& point : points) {
    std::printf("  %s\n", point.where);
    CHECK_EQ(p.top_level_window_at(point.x, point.y), point.expected);
  }
}

// Menus and drop-down lists are captionless pop-ups of the program's own; a dialog, another
// framed window or a closed one is not.
void popups_of_a_window(Platform& p) {
  TestWindow owner({.title = "Clickory - owner", .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
  TestWindow list({.title = "", .x = 120, .y = 160, .width = 80, .height = 60});
  TestWindow dialog({.title = "Clickory - dialog", .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE});
  TestWindow framed({.title = "Clickory - framed", .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
  CHECK(p.is_popup_of(list.handle(), owner.handle()));
  CHECK(!p.is_popup_of(dialog.handle(), owner.handle()));
  CHECK(!p.is_popup_of(framed.handle(), owner.handle()));
  CHECK(!p.is_popup_of(owner.handle(), owner.handle()));
  WindowHandle gone = list.handle();
  list.close();
  CHECK(!p.is_popup_of(gone, owner.handle()));
}

// A window that is no browser holds no web document, so it has no page address; nor has a
// closed window. Both answers come without waiting for the time limit.
void page_address_of_a_window(Platform& p) {
  TestWindow plain({.title = "Clickory - no page", .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
  CreateWindowExW(0, L"EDIT", L"https://example.com/", WS_CHILD | WS_VISIBLE, 20, 20, 200, 24, plain.hwnd(), nullptr,
                  GetModuleHandleW(nullptr), nullptr);
  settle();
  auto address_of = [&](WindowHandle window) {
    std::optional<std::string> address;
    std::atomic<bool> done{false};
    std::thread query([&] {
      address = p.page_address_of(window, 3000ms);
      done = true;
    });
    pump_until([&] { return done.load(); }, 5000ms);
    query.join();
    return address;
  };
  auto started = std::chrono::steady_clock::now();
  CHECK(!address_of(plain.handle()));
  WindowHandle gone = plain.handle();
  plain.close();
  CHECK(!address_of(gone));
  CHECK(std::chrono::steady_clock::now() - started < 3000ms);
}

// What the accessibility interfaces tell about standard controls and a menu bar, through UI
// Automation with MSAA where it gives nothing, and through each alone. The window belongs to
// this thread, which must keep handling messages while the query runs: the element is asked
// through them.
std::optional<AccessibleElement> element_at(const std::function<std::optional<AccessibleElement>()>& ask) {
  std::optional<AccessibleElement> element;
  std::atomic<bool> done{false};
  std::thread query([&] {
    element = ask();
    done = true;
  });
  pump_until([&] { return done.load(); }, 5000ms);
  query.join();
  return element;
}

void accessible_element_at_a_point(Platform& p) {
  TestWindow target({.title = "Clickory - captions", .x = 200, .y = 200, .width = 320, .height = 240,
                     .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 1, L"Save As...");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
  SetMenu(target.hwnd(), bar);
  HWND button = CreateWindowExW(0, L"BUTTON", L"Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 100, 30,
                                target.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND password = CreateWindowExW(0, L"EDIT", L"hunter2", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 20, 70, 150, 24,
                                  target.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  settle();
  RECT b{}, e{}, item{};
  GetWindowRect(button, &b);
  GetWindowRect(password, &e);
  GetMenuItemRect(target.hwnd(), bar, 0, &item);
  using Answer = std::optional<AccessibleElement>;
  // Never the top-level window among the ancestors: its caption tells about it already.
  auto below_window = [](const Answer& a) {
    return std::none_of(a->ancestors.begin(), a->ancestors.end(),
                        [](const AccessibleAncestor& x) { return x.name == "Clickory - captions"; });
  };
  struct Probe {
    const char* what;
    RECT where;
    std::function<bool(const Answer&)> holds;
  };
  const Probe probes[] = {
      {"button", b,
       [&](const Answer& a) {
         return a && a->name == "Save" && a->role != "window" && !a->is_password && below_window(a);
       }},
      {"password", e,
       [&](const Answer& a) {
         return a && a->is_password && a->role == "password field" && a->name.find("hunter2") == std::string::npos &&
                below_window(a);
       }},
      // Wine's MSAA does not cover menu bars; where the system does, the item must be named
      // as such.
      {"menu bar", item,
       [&](const Answer& a) { return !a || a->name.empty() || (a->name == "File" && a->role == "menu item"); }},
  };
  for (const Probe& probe : probes) {
    const int x = (probe.where.left + probe.where.right) / 2, y = (probe.where.top + probe.where.bottom) / 2;
    auto through = [&](win32::AccessibilityInterface one) {
      return element_at([&] { return win32::accessible_element_at_point(x, y, 2000ms, one); });
    };
    const Answer uia = through(win32::AccessibilityInterface::ui_automation);
    const Answer msaa = through(win32::AccessibilityInterface::active_accessibility);
    const Answer answer = element_at([&] { return p.accessible_element_at(target.handle(), x, y, 2000ms); });
    std::printf("  %s: %s, source %s\n", probe.what, describe(answer).c_str(), uia ? "UI Automation" : "MSAA");
    std::printf("    UI Automation alone: %s; MSAA alone: %s\n", describe(uia).c_str(), describe(msaa).c_str());
    // UI Automation answers where it can, and MSAA only where it cannot.
    CHECK_EQ(answer, uia ? uia : msaa);
    CHECK(probe.holds(answer));
    CHECK(!uia || probe.holds(uia));
    CHECK(probe.holds(msaa));
  }
}

// The parent of a process this program starts (held suspended, so that it is still there).
void parent_process(Platform& p) {
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(own) + L"\" \"no such case\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &child);
  CHECK(started);
  if (!started) return;
  CHECK_EQ(p.get_parent_process_id(child.dwProcessId),
           std::optional<ProcessId>(GetCurrentProcessId()));
  TerminateProcess(child.hProcess, 0);
  WaitForSingleObject(child.hProcess, 5000);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CHECK(!p.get_parent_process_id(child.dwProcessId).has_value());
  CHECK(!p.get_parent_process_id(0xFFFFFFF0u).has_value());
}

void closed_window_between_calls(Platform& p) {
  auto w = std::make_unique<TestWindow>(WindowSpec{.title = "Clickory - closing"});
  const WindowHandle h = w->handle();
  CHECK(p.get_window_rect(h).has_value());
  w.reset();
  CHECK(!p.is_window(h));
  CHECK(!p.is_window_visible(h));
  CHECK_EQ(p.get_window_text(h), std::string());
  CHECK(!p.get_window_rect(h).has_value());
  CHECK(!p.is_tool_window(h));
  CHECK(!p.get_window_process_id(h).has_value());
  CHECK(!p.print_window(h).has_value());
  CHECK_THROWS(PlatformError, p.restore_window(h));
  CHECK_THROWS(PlatformError, p.activate_window(h));
}

// Live GDI objects of this process. Wine answers GetGuiResources with 0, so there the
// handle table is walked instead: Wine takes a handle's low word as its table slot.
unsigned long gdi_object_count() {
  if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
  unsigned long live = 0;
  for (std::uintptr_t slot = 0x20; slot <= 0xFFFF; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) ++live;
  }
  return live;
}

// Open kernel handles of this process. Wine answers GetProcessHandleCount with 0; there a
// fresh handle takes the lowest free slot, so its value moves when a handle leaked below.
unsigned long kernel_handle_mark() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count) return count;
  HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(probe);
  return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(probe));
}

// Every path gives its handles back: the counts do not move over many rounds.
void resources_released(Platform& p) {
  TestWindow w({.x = 50, .y = 50, .width = 64, .height = 48, .print = RGB(1, 2, 3)});
  HWND gone = CreateWindowExW(0, kClassName, L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  DestroyWindow(gone);
  auto rounds = [&] {
    for (int i = 0; i < 200; ++i) {
      p.print_window(w.handle());
      p.print_window(handle_of(gone));
      p.open_screen_grabber()->grab(0, 0, 32, 32);
      try {
        p.open_screen_grabber()->grab(0, 0, 0, 0);
      } catch (const PlatformError&) {
      }
      p.get_process_image_path(GetCurrentProcessId());
      p.get_process_image_path(0);
    }
  };
  rounds();  // first use may set up caches that stay
  const unsigned long gdi_before = gdi_object_count();
  const unsigned long handles_before = kernel_handle_mark();
  rounds();
  const unsigned long gdi_after = gdi_object_count();
  const unsigned long handles_after = kernel_handle_mark();
  std::printf("  GDI objects %lu -> %lu, handle mark %lu -> %lu\n", gdi_before, gdi_after,
              handles_before, handles_after);
  CHECK(gdi_before > 0);
  CHECK_EQ(gdi_after, gdi_before);
  CHECK_EQ(handles_after, handles_before);
}

#ifdef CLICKORY_HAS_SERVICES
namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("clickory-w32-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(GetTickCount()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

void services_file_times(Platform&) {
  TempFolder dir;
  const fs::path from = dir.path() / "from.png", to = dir.path() / "to.png";
  write_file(from, "a");
  write_file(to, "b");
  const double now = static_cast<double>(std::time(nullptr));
  const auto created = file_creation_time(from);
  CHECK(created.has_value());
  CHECK(created && *created > now - 60 && *created < now + 60);
  CHECK(!file_creation_time(dir.path() / "missing.png").has_value());

  const auto long_ago = fs::last_write_time(from) - std::chrono::hours(24 * 400);
  fs::last_write_time(from, long_ago);
  copy_file_times(from, to);
  CHECK(fs::last_write_time(to) == long_ago);
  CHECK_THROWS(fs::filesystem_error, copy_file_times(dir.path() / "missing.png", to));
  CHECK_THROWS(fs::filesystem_error, copy_file_times(from, dir.path() / "missing.png"));
}

void services_dynamic_library(Platform&) {
  CHECK_EQ(shared_library_file_name("vips"), std::string("vips.dll"));
  auto kernel = DynamicLibrary::open("kernel32.dll");
  using GetId = DWORD(WINAPI*)();
  auto get_id = reinterpret_cast<GetId>(kernel->symbol("GetCurrentProcessId"));
  CHECK_EQ(get_id(), GetCurrentProcessId());
  CHECK_THROWS(LibraryLoadError, kernel->symbol("NoSuchFunctionAnywhere"));
  std::string message;
  try {
    DynamicLibrary::open("C:\\no\\such\\folder\\library.dll");
  } catch (const LibraryLoadError& e) {
    message = e.what();
  }
  CHECK(message.find("library.dll") != std::string::npos);
}

void services_program_directory(Platform&) {
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  const auto dir = program_directory();
  CHECK(dir.has_value());
  CHECK(dir && fs::exists(*dir / fs::path(own).filename()));
}

// A one-image 32x32 icon file: directory, bitmap header, colour pixels, transparency mask.
void write_icon(const fs::path& path) {
  const int size = 32;
  std::string data;
  auto put16 = [&](unsigned v) { data += char(v & 0xff); data += char(v >> 8); };
  auto put32 = [&](unsigned v) { put16(v & 0xffff); put16(v >> 16); };
  const unsigned image_bytes = 40 + size * size * 4 + size * 4;
  put16(0); put16(1); put16(1);                                  // icon file, one image
  data += char(size); data += char(size); data += '\0'; data += '\0';
  put16(1); put16(32); put32(image_bytes); put32(6 + 16);        // planes, bits, size, offset
  put32(40); put32(size); put32(size * 2); put16(1); put16(32);  // height counts the mask too
  put32(0); put32(size * size * 4); put32(0); put32(0); put32(0); put32(0);
  for (int i = 0; i < size * size; ++i) put32(0xff2080e0);       // opaque blue-ish
  for (int i = 0; i < size; ++i) put32(0);                       // mask: all drawn
  write_file(path, data);
}

void services_app_identity(Platform&) {
  set_app_user_model_id("Clickory.DocumentationApp.1.0");
  using GetId = HRESULT(WINAPI*)(PWSTR*);
  auto get_id = reinterpret_cast<GetId>(reinterpret_cast<void*>(
      GetProcAddress(LoadLibraryW(L"shell32.dll"), "GetCurrentProcessExplicitAppUserModelID")));
  PWSTR id = nullptr;
  if (get_id && SUCCEEDED(get_id(&id)) && id) {
    CHECK(std::wstring(id) == L"Clickory.DocumentationApp.1.0");
    CoTaskMemFree(id);
  } else {
    std::printf("  (this system does not report the id back)\n");
  }

  TempFolder dir;
  write_icon(dir.path() / "clickory.ico");
  TestWindow with_icon({.title = "Clickory - icons"});
  set_window_icons(with_icon.handle(), (dir.path() / "clickory.ico").string());
  CHECK(SendMessageW(with_icon.hwnd(), WM_GETICON, ICON_SMALL, 0) != 0);
  CHECK(SendMessageW(with_icon.hwnd(), WM_GETICON, ICON_BIG, 0) != 0);
  TestWindow without({.title = "Clickory - no icon file"});
  set_window_icons(without.handle(), (dir.path() / "missing.ico").string());
  CHECK(SendMessageW(without.hwnd(), WM_GETICON, ICON_SMALL, 0) == 0);
  CHECK(SendMessageW(without.hwnd(), WM_GETICON, ICON_BIG, 0) == 0);
}
#endif

struct Case {
  const char* name;
  void (*run)(Platform&);
};

const Case kCases[] = {
    {"backend is native and DPI aware", backend_is_native_and_dpi_aware},
    {"windows listed topmost first", windows_listed_topmost_first},
    {"titles read as UTF-8", titles_read_as_utf8},
    {"existence and visibility", existence_and_visibility},
    {"rectangles and desktop", rectangles_and_desktop},
    {"tool windows and owner", tool_windows_and_owner},
    {"pop-ups of a window", popups_of_a_window},
    {"activation brings to front", activation_brings_to_front},
    {"activation undoes thread attachment", activation_undoes_thread_attachment},
    {"screen grab pixels", screen_grab_pixels},
    {"print window uses the window's drawing", print_window_uses_the_window_drawing},
    {"mouse hook reports buttons", mouse_hook_reports_buttons},
    {"keyboard hook reports keys", keyboard_hook_reports_keys},
    {"listener lifecycle", listener_lifecycle},
    {"process names", process_names},
    {"top-level window at a point", top_level_window_at_a_point},
    {"accessible element at a point", accessible_element_at_a_point},
    {"page address of a window", page_address_of_a_window},
    {"parent process", parent_process},
    {"closed window between calls", closed_window_between_calls},
    {"resources released", resources_released},
#ifdef CLICKORY_HAS_SERVICES
    {"services: file times", services_file_times},
    {"services: dynamic library", services_dynamic_library},
    {"services: program directory", services_program_directory},
    {"services: app identity and icons", services_app_identity},
#endif
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  register_class();
  auto platform = make_native_platform();
  set_current(platform);
  const std::string only = argc > 1 ? argv[1] : "";
  for (const Case& c : kCases) {
    if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
    std::printf("case: %s\n", c.name);
    const int failed_before = g_failed;
    const auto started = std::chrono::steady_clock::now();
    try {
      c.run(*platform);
    } catch (const std::exception& e) {
      check(false, std::string("unexpected exception: ") + e.what(), 0);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("  %s in %lld ms\n", g_failed != failed_before ? "FAILED" : "ok",
                static_cast<long long>(ms.count()));
  }
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
