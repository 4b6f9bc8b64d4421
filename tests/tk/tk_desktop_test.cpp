// The Tk layer on a real (private) display: text shown as it stands, callbacks from
// widgets, failing callbacks, interpreters on two threads at once, and message boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/platform.h"
#include "support/eventually.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tk/message_box.h"
#include "tk/tk_thread.h"

namespace clickory::tk {
namespace {

using clickory::testing::eventually;

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new clickory::testing::XvfbSession(1280, 800));

// Processes events on the calling thread's interpreter until `done` holds or time runs out.
bool pump_until(Interpreter& tk, const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!tk.do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool native_title_listed(const std::string& title) {
  auto p = platform::current();
  for (auto hwnd : p->enum_windows())
    if (p->get_window_text(hwnd) == title) return true;
  return false;
}

TEST(TkOnDisplay, MetacharactersAreShownAsTextAndRunNothing) {
  Interpreter tk;
  const std::vector<std::string> texts = {"[exit]", "{", "$x", "\\", "[set ::pwned 1] {unbalanced"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    tk.call({"wm", "title", ".", text});
    tk.call({"destroy", ".l"});
    tk.call({"label", ".l", "-text", text});
    tk.call({"pack", ".l"});
    tk.update();
    EXPECT_EQ(tk.call({"wm", "title", "."}), text);
    EXPECT_EQ(tk.call({".l", "cget", "-text"}), text);
    // The window system reads the same title (an independent reader).
    EXPECT_TRUE(eventually([&] { return native_title_listed(text); }));
  }
  EXPECT_FALSE(tk.find_var("pwned").has_value());
  EXPECT_TRUE(tk.root_exists());
}

TEST(TkOnDisplay, WidgetCallbacksGetTheirArguments) {
  Interpreter tk;
  std::vector<Args> calls;
  tk.create_command("::app::pressed", [&](const Args& args) {
    calls.push_back(args);
    return std::string();
  });
  tk.call({"button", ".b", "-text", "Go", "-command", Word::list({"::app::pressed", "[exit]", "two words"})});
  tk.call({"pack", ".b"});
  tk.call({".b", "invoke"});
  tk.call({".b", "invoke"});
  EXPECT_EQ(calls, (std::vector<Args>{{"[exit]", "two words"}, {"[exit]", "two words"}}));
}

TEST(TkOnDisplay, FailingEventCallbackIsReportedAndTheLoopGoesOn) {
  Interpreter tk;
  int after_failure = 0;
  tk.create_command("boom", [](const Args&) -> std::string { throw std::runtime_error("no space left"); });
  tk.create_command("later", [&](const Args&) { ++after_failure; return std::string(); });
  ::testing::internal::CaptureStderr();
  tk.call({"after", "0", "boom"});
  // Tcl reports a callback's failure when next idle. Under load both timers may be due in
  // one pass, so `later` waits its turn behind that report.
  tk.call({"after", "20", "after idle later"});
  bool ran = pump_until(tk, [&] { return after_failure == 1; });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ran);
  EXPECT_NE(err.find("Exception in Tk callback"), std::string::npos) << err;
  EXPECT_NE(err.find("no space left"), std::string::npos) << err;
}

TEST(TkOnDisplay, MainLoopEndsWhenTheRootIsDestroyed) {
  Interpreter tk;
  tk.create_command("close", [&](const Args&) { tk.call({"destroy", "."}); return std::string(); });
  tk.call({"after", "30", "close"});
  tk.main_loop();
  EXPECT_FALSE(tk.root_exists());
}

TEST(TkOnDisplay, MainWindowAndTheTkThreadRunTheirLoopsAtOnce) {
  // A main window on this thread and a window on the background Tk thread, each with a
  // repeating timer: both must tick while the other one runs.
  std::atomic<int> main_ticks = 0, background_ticks = 0;
  std::atomic<bool> stop = false;
  Interpreter tk;
  tk.call({"wm", "title", ".", "main window"});
  tk.create_command("tick", [&](const Args&) {
    ++main_ticks;
    if (!stop) tk.call({"after", "5", "tick"});
    return std::string();
  });
  run_on_tk_thread([&](Interpreter& bg) {
    bg.call({"toplevel", ".ticker"});
    bg.call({"wm", "title", ".ticker", "background window"});
    bg.create_command("tick", [&bg, &background_ticks, &stop](const Args&) {
      ++background_ticks;
      if (!stop) bg.call({"after", "5", "tick"});
      return std::string();
    });
    return bg.call({"after", "5", "tick"});
  });
  tk.call({"after", "5", "tick"});
  bool both = pump_until(tk, [&] { return main_ticks > 20 && background_ticks > 20; });
  EXPECT_TRUE(native_title_listed("main window"));
  EXPECT_TRUE(native_title_listed("background window"));
  stop = true;
  // The background interpreter outlives this test and destroying the window leaves its timer
  // pending: cancel the timer and drop the command, whose captures end with this frame.
  run_on_tk_thread([](Interpreter& bg) {
    bg.call({"after", "cancel", "tick"});
    bg.delete_command("tick");
    return bg.call({"destroy", ".ticker"});
  });
  EXPECT_TRUE(both) << main_ticks << " " << background_ticks;
}

TEST(TkThread, RunsTasksAndPassesTheirFailuresBack) {
  EXPECT_EQ(run_on_tk_thread([](Interpreter& tk) { return tk.call({"wm", "state", "."}); }), "withdrawn");
  EXPECT_THROW(run_on_tk_thread([](Interpreter& tk) { return tk.call({"no_such_command"}); }), TkError);
  EXPECT_THROW(run_on_tk_thread([](Interpreter&) -> std::string { throw std::logic_error("x"); }),
               std::logic_error);
  // Still serving after failures, and always the same thread.
  std::thread::id first, second;
  run_on_tk_thread([&](Interpreter&) { first = std::this_thread::get_id(); return std::string(); });
  std::thread([&] {
    run_on_tk_thread([&](Interpreter&) { second = std::this_thread::get_id(); return std::string(); });
  }).join();
  EXPECT_EQ(first, second);
  EXPECT_NE(first, std::this_thread::get_id());
}

// Tk waits for the window manager inside some commands (`wm withdraw` of a mapped
// window), serving only window events meanwhile. Work from other threads must wait for
// the loop proper: run inside such a wait it could destroy the very window waited on.
TEST(TkThread, TasksNeverRunInsideTkWaitingForTheWindowManager) {
  std::atomic<bool> later_ran = false;
  std::string seen = run_on_tk_thread([&](Interpreter& tk) {
    tk.call({"toplevel", ".waiter"});
    tk.call({"wm", "geometry", ".waiter", "120x80+40+40"});
    if (!pump_until(tk, [&] { return tk.call({"winfo", "ismapped", ".waiter"}) == "1"; }))
      return std::string("never mapped");
    post_to_tk_thread([&](Interpreter&) { later_ran = true; });
    tk.call({"wm", "withdraw", ".waiter"});
    std::string state = later_ran ? "ran inside" : "waited";
    tk.call({"destroy", ".waiter"});
    return state;
  });
  EXPECT_EQ(seen, "waited");
  EXPECT_TRUE(eventually([&] { return later_ran.load(); }));
}

struct BoxSeen {
  std::string title, message, icon;
};

// The open message box of `tk`, if any.
std::optional<BoxSeen> open_box(Interpreter& tk) {
  if (tk.call({"winfo", "exists", ".__tk__messagebox"}) != "1") return std::nullopt;
  if (tk.call({"winfo", "ismapped", ".__tk__messagebox"}) != "1") return std::nullopt;
  return BoxSeen{tk.call({"wm", "title", ".__tk__messagebox"}),
                 tk.call({".__tk__messagebox.msg", "cget", "-text"}),
                 tk.call({".__tk__messagebox.bitmap", "cget", "-image"})};
}

TEST(MessageBox, OnAThreadWithTkItBelongsToThatWindow) {
  Interpreter tk;
  std::optional<BoxSeen> seen;
  tk.create_command("dismiss", [&](const Args&) {
    seen = open_box(tk);
    if (seen) tk.call({".__tk__messagebox.ok", "invoke"});
    else tk.call({"after", "20", "dismiss"});
    return std::string();
  });
  tk.call({"after", "20", "dismiss"});
  message_box(BoxKind::info, "Export Complete", "Exported to:\n/tmp/[x] {y}.docx");
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->title, "Export Complete");
  EXPECT_EQ(seen->message, "Exported to:\n/tmp/[x] {y}.docx");
  EXPECT_NE(seen->icon.find("info"), std::string::npos) << seen->icon;
  // Nothing was shown by the background thread.
  EXPECT_FALSE(run_on_tk_thread([](Interpreter& t) { return open_box(t) ? "1" : ""; }) == "1");
}

TEST(MessageBox, FromOtherThreadsTheBoxesComeOneAtATime) {
  auto first = std::async(std::launch::async, [] { message_box(BoxKind::error, "Export Error", "disk full"); });
  auto seen_first = [] { return run_on_tk_thread([](Interpreter& t) { auto b = open_box(t); return b ? b->title + "|" + b->message + "|" + b->icon : std::string(); }); };
  std::string box;
  ASSERT_TRUE(eventually([&] { return !(box = seen_first()).empty(); }));
  EXPECT_EQ(box.substr(0, box.find('|', box.find('|') + 1)), "Export Error|disk full");
  EXPECT_NE(box.find("error"), std::string::npos) << box;

  auto second = std::async(std::launch::async, [] { message_box(BoxKind::info, "Export Complete", "second"); });
  // The second waits for the first to be dismissed.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(seen_first().substr(0, 12), "Export Error");
  run_on_tk_thread([](Interpreter& t) { return t.call({".__tk__messagebox.ok", "invoke"}); });
  EXPECT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);

  ASSERT_TRUE(eventually([&] { return seen_first().rfind("Export Complete|second", 0) == 0; }));
  run_on_tk_thread([](Interpreter& t) { return t.call({".__tk__messagebox.ok", "invoke"}); });
  EXPECT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace clickory::tk
