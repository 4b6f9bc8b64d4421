#pragma once
// The process's one long-lived background Tk thread. It holds an interpreter whose root
// window is withdrawn and serves whoever needs a Tk window without owning an event loop
// of their own: the target-window chooser and message boxes shown from threads without
// Tk. Its event loop runs independently of any other thread's (the classic main window
// keeps running on the main thread meanwhile).
//
// Why one thread for good: Tk can run one interpreter per thread side by side, but a Tk
// thread that is started per request and finalised afterwards brings X protocol errors
// within a few rounds. So the thread starts at first use, is detached, and is never
// finalised; work reaches it as Tcl events (Tcl_ThreadQueueEvent + Tcl_ThreadAlert).

#include <functional>
#include <string>

#include "tk/interpreter.h"

namespace clickory::tk {

using Task = std::function<std::string(Interpreter& tk)>;

// Runs `task` on the Tk thread and waits for it; gives its result or rethrows what it
// threw. Called on the Tk thread itself, runs `task` at once. Raises TkError when the
// thread cannot run Tk (no display) or ends before the task ran.
std::string run_on_tk_thread(Task task);

// Queues `task` on the Tk thread without waiting. A failure inside the task is written
// to standard error. Raises TkError when the thread cannot run Tk.
void post_to_tk_thread(std::function<void(Interpreter& tk)> task);

// Whether the calling thread is the background Tk thread.
bool is_tk_thread();

// Called on the Tk thread, after the tasks that never ran were failed, when its event
// loop ends because its root window is gone (for instance the display closed). Lets
// owners of open windows release their waiters. A later request starts a new thread.
void add_tk_thread_end_handler(std::function<void()> handler);

}  // namespace clickory::tk
