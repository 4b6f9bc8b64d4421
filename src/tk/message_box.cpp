#include "tk/message_box.h"

#include <mutex>

#include "common/console.h"
#include "tk/interpreter.h"
#include "tk/tk_thread.h"

namespace clickory::tk {

namespace {

std::string show(Interpreter& tk, BoxKind kind, const std::string& title, const std::string& text) {
  std::string answer;
  // Tk draws the message in its caption font (large, bold) by default; a box that says
  // what went wrong reads better in the ordinary text font, a little wider.
  tk.call({"option", "add", "*Dialog.msg.font", "TkDefaultFont", "userDefault"});
  tk.call({"option", "add", "*Dialog.msg.wrapLength", "5i", "userDefault"});
  try {
    answer =
        tk.call({"tk_messageBox", "-parent", ".", "-type", "ok", "-icon",
                 kind == BoxKind::error ? "error" : "info", "-title", title, "-message", text});
  } catch (const TkError&) {
    // The user closed the window that owns the box while it was open: the box went with
    // it, which is no failure.
    if (!tk.display_lost() && !tk.root_exists()) return answer;
    throw;
  }
  if (tk.display_lost()) throw TkError("the display went away while the box was open");
  return answer;
}

}  // namespace

void message_box(BoxKind kind, const std::string& title, const std::string& text) {
  try {
    if (Interpreter* own = Interpreter::for_this_thread();
        own != nullptr && own->root_exists() && !own->display_lost()) {
      show(*own, kind, title, text);
      return;
    }
    // Tk's message box waits in a nested loop on one shared variable; two open at once
    // on the same thread would release each other. One at a time, in call order.
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    run_on_tk_thread([&](Interpreter& tk) {
      std::string answer = show(tk, kind, title, text);
      // The Tk thread's interpreter serves many boxes: without a full update here, a
      // dismissed box can stay on screen, holding its grab and swallowing clicks, while the
      // caller (the Qt window's thread) goes on.
      tk.call({"update"});
      return answer;
    });
  } catch (const std::exception& e) {
    console::line("[ERROR] Could not show message box '" + title + "': " + e.what());
  }
}

}  // namespace clickory::tk
