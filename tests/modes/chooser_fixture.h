#pragma once
// Drives the window chooser the way a user would, through the background Tk thread's
// interpreter: waits for it to appear, reads its widgets, types a title and presses the
// button. Also runs and ends desktop sessions on their own threads.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tk/interpreter.h"
#include "tracker/window_selector.h"

namespace clickory::testing {

class ChooserDriver {
 public:
  ChooserDriver();
  ~ChooserDriver();

  // The next chooser that opened (in order of opening); fails the test after a time-out.
  tracker::ChooserWidgets wait_for_chooser(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Runs one command in the chooser's interpreter.
  std::string tk(const std::vector<tk::Word>& words);
  // Types `text` over the combo box's text and presses "Start Monitoring".
  void choose(const tracker::ChooserWidgets& w, const std::string& text);
  // Presses "Start Monitoring" with whatever the combo box holds.
  void press_start(const tracker::ChooserWidgets& w);
  // Closes the chooser the way the title-bar close button does by default (destroy).
  void close(const tracker::ChooserWidgets& w);
  // Whether the chooser's window still exists.
  bool exists(const tracker::ChooserWidgets& w);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<tracker::ChooserWidgets> opened_;
};

// A desktop session on a thread of its own, as the front ends start it.
class Session {
 public:
  Session();
  ~Session();
  // Whether `start_desktop_mode` has returned, waiting up to `timeout`.
  bool ended(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  std::future<void> done_;
};

// Ends whatever session listens now by starting and stopping a hook of its own.
void end_listening_session();

}  // namespace clickory::testing
