#pragma once
// A small C++ layer over the Tcl/Tk 8.6 C API.
//
// Threading: Tcl interpreters belong to the thread that created them. An `Interpreter`
// must be created, used and destroyed on one thread; every member function checks this
// and throws `TkError` when called from another thread. A thread holds at most one
// interpreter with Tk loaded (Tk keeps one main window per thread). Create interpreters
// only on threads that live as long as the process (the main thread): Tcl keeps a
// thread's event state after the thread ends and hands it to the next thread that gets
// the same id. Any other thread that needs a Tk window uses the process's long-lived
// background Tk thread (tk/tk_thread.h) or message_box (tk/message_box.h).
//
// Safety: values reach Tcl as objects, one word each (`call`), never by pasting text
// into a script. A title such as "[exit]" or "{" is shown as text and runs nothing.
// `eval` exists for fixed script text written by the program itself only.
//
// Errors: every failure raises `TkError` whose what() is the interpreter's result text.
// A C++ exception thrown by a registered command becomes a Tcl error with the
// exception's what() as its message. When such an error ends an event callback (a
// button's -command, a binding, an `after` script), the trace goes to standard error
// under "Exception in Tk callback" and the event loop carries on (no Tk error dialog).
//
// Display loss: when the X display goes away, the process is not ended; the
// interpreter's loops return and display_lost() turns true (see below).
//
// Example:
//   tk::Interpreter tk;                                   // Tcl + Tk, root window "."
//   tk.call({"wm", "title", ".", user_title});            // no quoting needed
//   tk.create_command("on_click", [&](const tk::Args&) { ...; return std::string(); });
//   tk.call({"button", ".b", "-text", "Go", "-command", "on_click"});
//   tk.call({"pack", ".b", "-pady", "10"});
//   tk.call({"ttk::combobox", ".c", "-values", tk::Word::list(titles)});
//   tk.main_loop();                                       // until "." is destroyed

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern "C" {
struct Tcl_Interp;
}

namespace clickory::tk {

// A failure reported by Tcl or Tk; what() is the interpreter's result text.
class TkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments a registered command receives, without the command's own name.
using Args = std::vector<std::string>;
// A C++ command callable from Tcl; its return value becomes the command's result.
using Command = std::function<std::string(const Args& args)>;

// One word of a command: either a single value or a list (e.g. -values of a combo box).
class Word {
 public:
  Word(std::string text) : text_(std::move(text)) {}
  Word(std::string_view text) : text_(text) {}
  Word(const char* text) : text_(text) {}
  Word(int number) : text_(std::to_string(number)) {}
  // A Tcl list whose elements are exactly `items`.
  static Word list(std::vector<std::string> items);

  bool is_list() const { return is_list_; }
  const std::string& text() const { return text_; }
  const std::vector<std::string>& items() const { return items_; }

 private:
  Word() = default;
  std::string text_;
  std::vector<std::string> items_;
  bool is_list_ = false;
};

class Interpreter {
 public:
  struct Options {
    // Load Tk and create the root window "." (needs a display). Off: plain Tcl.
    bool with_tk = true;
    // Hide the root window at once (for background services that open toplevels only).
    bool withdraw_root = false;
  };

  // Creates the interpreter on the calling thread; raises TkError when Tcl or Tk
  // cannot start (no display, missing library scripts) or when this thread already
  // holds an interpreter with Tk.
  Interpreter();
  explicit Interpreter(Options options);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command given as words, each passed verbatim; returns its result.
  std::string call(std::initializer_list<Word> words);
  std::string call(const std::vector<Word>& words);
  // Evaluates fixed script text written by the program. Never pass outside text here.
  std::string eval(const std::string& script);

  // Registers `fn` as the Tcl command `name` (replacing one of that name).
  void create_command(const std::string& name, Command fn);
  void delete_command(const std::string& name);
  bool has_command(const std::string& name);

  // Global variables.
  void set_var(const std::string& name, const std::string& value);
  std::string get_var(const std::string& name);  // raises TkError when unset
  std::optional<std::string> find_var(const std::string& name);

  // Processes one event; with `wait` false it returns at once when none is pending.
  // Returns whether an event was processed.
  bool do_one_event(bool wait = true);
  // Processes all pending events (like the Tcl command `update`).
  void update();
  // Runs the event loop until the root window "." has been destroyed or the display
  // connection was lost.
  void main_loop();
  // Whether Tk is loaded and its root window still exists.
  bool root_exists() const;
  // Whether Tk's display went away. The interpreter is then unusable for anything that
  // touches a window; it is left alive (not torn down) when destroyed.
  bool display_lost() const { return lost_ && lost_->load(); }

  // The interpreter with Tk that the calling thread holds, or nullptr.
  static Interpreter* for_this_thread();

  bool has_tk() const { return with_tk_; }
  std::thread::id owner() const { return owner_; }
  // The raw interpreter, for calls this layer does not wrap. Owner thread only.
  Tcl_Interp* raw() const;

 private:
  void check_thread() const;
  std::string result() const;
  [[noreturn]] void fail() const;

  Tcl_Interp* interp_ = nullptr;
  std::thread::id owner_;
  bool with_tk_ = false;
  std::shared_ptr<std::atomic<bool>> lost_;
};

}  // namespace clickory::tk
