#include "tk/tk_thread.h"

#include <tcl.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace clickory::tk {

namespace {

struct Job {
  Task task;
  std::promise<std::string> done;
};
using JobPtr = std::shared_ptr<Job>;

struct JobEvent {
  Tcl_Event header;    // must come first: Tcl treats the event as a Tcl_Event
  JobPtr* job;         // owned by the event; Tcl frees the event itself with ckfree
};

thread_local bool t_is_tk_thread = false;

class TkThread {
 public:
  static TkThread& instance() {
    static TkThread* thread = new TkThread;  // never destroyed: the thread outlives main
    return *thread;
  }

  void submit(const JobPtr& job) {
    std::unique_lock lock(mutex_);
    Tcl_ThreadId id = start_locked(lock);
    pending_.push_back(job);
    auto* ev = static_cast<JobEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(JobEvent))));
    ev->header.proc = &TkThread::run_event;
    ev->header.nextPtr = nullptr;
    ev->job = new JobPtr(job);
    Tcl_ThreadQueueEvent(id, &ev->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(id);
  }

  void add_end_handler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    end_handlers_.push_back(std::move(handler));
  }

 private:
  // Starts the thread unless it runs; gives its Tcl id or raises why Tk could not start.
  // Callers arriving while a start is under way wait for its outcome.
  Tcl_ThreadId start_locked(std::unique_lock<std::mutex>& lock) {
    ready_.wait(lock, [&] { return !starting_; });
    if (id_ != nullptr) return id_;
    starting_ = true;
    int generation = ++generation_;
    std::thread([this, generation] { body(generation); }).detach();
    ready_.wait(lock, [&] { return id_ != nullptr || failed_generation_ == generation; });
    starting_ = false;
    ready_.notify_all();
    if (id_ == nullptr) throw TkError("cannot start the Tk thread: " + start_error_);
    return id_;
  }

  void body(int generation) {
    t_is_tk_thread = true;
    std::unique_ptr<Interpreter> tk;
    try {
      tk = std::make_unique<Interpreter>(Interpreter::Options{.with_tk = true, .withdraw_root = true});
    } catch (const std::exception& e) {
      // Tk never reached a display here, so this thread's Tcl state can be released
      // safely; left behind it would capture events meant for a later thread that
      // happens to get the same thread id.
      Tcl_FinalizeThread();
      std::lock_guard lock(mutex_);
      start_error_ = e.what();
      failed_generation_ = generation;
      ready_.notify_all();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      id_ = Tcl_GetCurrentThread();
      ready_.notify_all();
    }
    tk->main_loop();
    finish();
    // The loop only ends when the display is gone. Tearing Tk down now would talk to a
    // dead connection, and a thread ending with its Tcl state alive hands that state to
    // the next thread that gets its id (Tcl finds notifiers by thread id), which would
    // then never see its events. So the thread stays, idle, for the rest of the process.
    (void)tk.release();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }

  // The loop ended: later requests start a new thread; queued ones fail now.
  void finish() {
    std::list<JobPtr> orphans;
    std::vector<std::function<void()>> handlers;
    {
      std::lock_guard lock(mutex_);
      id_ = nullptr;
      orphans.swap(pending_);
      handlers = end_handlers_;
    }
    for (auto& job : orphans)
      job->done.set_exception(std::make_exception_ptr(TkError("the Tk thread has ended")));
    for (auto& h : handlers) h();
  }

  // Takes the job off the pending list; false when it was already failed.
  bool claim(const JobPtr& job) {
    std::lock_guard lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (*it == job) {
        pending_.erase(it);
        return true;
      }
    }
    return false;
  }

  static int run_event(Tcl_Event* ev, int flags) {
    // Jobs run on full event passes only (the loop, `update`). `update idletasks` inside
    // a widget command must not start other work, and neither may Tk's own waits for
    // the window manager (in `wm withdraw`, for one), which serve window events alone:
    // a job run there could destroy the very window Tk is waiting on.
    constexpr int kFullPass = TCL_WINDOW_EVENTS | TCL_FILE_EVENTS;
    if ((flags & kFullPass) != kFullPass) return 0;
    auto* holder = reinterpret_cast<JobEvent*>(ev)->job;
    JobPtr job = std::move(*holder);
    delete holder;
    if (!instance().claim(job)) return 1;
    Interpreter* tk = Interpreter::for_this_thread();
    try {
      if (tk == nullptr) throw TkError("no Tk interpreter on the Tk thread");
      job->done.set_value(job->task(*tk));
    } catch (...) {
      job->done.set_exception(std::current_exception());
    }
    return 1;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  Tcl_ThreadId id_ = nullptr;
  bool starting_ = false;
  int generation_ = 0;
  int failed_generation_ = 0;
  std::string start_error_;
  std::list<JobPtr> pending_;
  std::vector<std::function<void()>> end_handlers_;
};

}  // namespace

bool is_tk_thread() { return t_is_tk_thread; }

std::string run_on_tk_thread(Task task) {
  if (t_is_tk_thread) {
    Interpreter* tk = Interpreter::for_this_thread();
    if (tk == nullptr) throw TkError("no Tk interpreter on the Tk thread");
    return task(*tk);
  }
  auto job = std::make_shared<Job>();
  job->task = std::move(task);
  auto result = job->done.get_future();
  TkThread::instance().submit(job);
  return result.get();
}

void post_to_tk_thread(std::function<void(Interpreter& tk)> task) {
  auto job = std::make_shared<Job>();
  job->task = [task = std::move(task)](Interpreter& tk) {
    try {
      task(tk);
    } catch (const std::exception& e) {
      std::cerr << "Exception on the Tk thread: " << e.what() << std::endl;
    }
    return std::string();
  };
  TkThread::instance().submit(job);
}

void add_tk_thread_end_handler(std::function<void()> handler) {
  TkThread::instance().add_end_handler(std::move(handler));
}

}  // namespace clickory::tk
