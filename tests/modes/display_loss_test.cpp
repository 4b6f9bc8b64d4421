// The display goes away while the chooser is open: the session ends with a console line,
// the main window's loop ends, nothing crashes, and Tk works again on a new display.
// A program of its own, since it ends its private X server on purpose.

#include <gtest/gtest.h>

#include <future>

#include "chooser_fixture.h"
#include "platform/fake/fake_platform.h"
#include "support/console_capture.h"
#include "support/eventually.h"
#include "support/xvfb_session.h"
#include "tk/interpreter.h"
#include "tk/message_box.h"
#include "tk/tk_thread.h"

namespace clickory::tracker {
namespace {

using clickory::testing::eventually;

TEST(DisplayLoss, ChooserOpenWhenTheDisplayGoesAway) {
  clickory::testing::PrivateDesktop desktop;
  desktop.start(800, 600);
  // The native backend's own connection and error handlers are in place as in the program.
  auto native = platform::make_native_platform();
  native->enum_windows();
  auto fake = std::make_shared<platform::FakePlatform>();
  fake->add_window({.title = "Editor"});
  platform::set_current(fake);

  clickory::testing::ConsoleCapture console;
  clickory::testing::ChooserDriver driver;
  auto main_window = std::make_unique<tk::Interpreter>();  // the classic front end's
  main_window->call({"wm", "title", ".", "Clickory - main"});
  {
    clickory::testing::Session session;
    driver.wait_for_chooser();
    desktop.stop();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!main_window->display_lost() && std::chrono::steady_clock::now() < deadline)
      if (!main_window->do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(main_window->display_lost());
    main_window->main_loop();  // returns at once: there is nothing left to run
    ASSERT_TRUE(session.ended(std::chrono::seconds(20)));
  }
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"[ERROR] The window chooser was closed: its display went away.",
                                                       "[INFO] No window selected."}));
  main_window.reset();

  // Boxes fail with a line instead of hanging while there is no display.
  console.clear();
  tk::message_box(tk::BoxKind::info, "Export Complete", "Exported to:\n/tmp/x.docx");
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[ERROR] Could not show message box 'Export Complete': ", 0), 0u) << lines[0];

  // A new display: the background Tk thread starts anew and serves again.
  clickory::testing::PrivateDesktop again;
  again.start(800, 600);
  auto box = std::async(std::launch::async, [] { tk::message_box(tk::BoxKind::info, "Export Complete", "again"); });
  auto open = [] {
    // Mapped, so that the box waits for its button (as it does by the time a user sees it).
    return tk::run_on_tk_thread([](tk::Interpreter& t) {
             if (t.call({"winfo", "exists", ".__tk__messagebox"}) != "1") return std::string("0");
             return t.call({"winfo", "ismapped", ".__tk__messagebox"});
           }) == "1";
  };
  ASSERT_TRUE(eventually(open));
  tk::run_on_tk_thread([](tk::Interpreter& t) { return t.call({".__tk__messagebox.ok", "invoke"}); });
  EXPECT_EQ(box.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  platform::set_current(nullptr);
}

}  // namespace
}  // namespace clickory::tracker
