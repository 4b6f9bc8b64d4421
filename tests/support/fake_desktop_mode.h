#pragma once
// Desktop mode as the main windows see it, without a chooser or a hook: a start either
// gets a window (the answer the test set) or is cancelled, shots are counted when the test
// says so (from any thread), and a stop ends the session. The windows' services point here.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "modes/desktop_mode.h"

namespace clickory::testing {

class FakeDesktopMode {
 public:
  // The window title the next starts get; nothing: their chooser is closed without a choice.
  void answer(std::optional<std::string> title) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(title);
  }

  // The body of a start (run on the window's start thread).
  void start(const modes::DesktopModeRequest& request) {
    std::function<void()> told;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (!answer_) return;  // cancelled: nothing changes
      status_ = modes::DesktopModeStatus{true, *answer_, 0, clock()->now(), status_.session + 1};
      on_change_ = request.on_change;
      told = on_change_;
    }
    if (told) told();
  }

  // A shot of the running session was saved.
  void shot() {
    std::function<void()> told;
    {
      std::lock_guard lock(mutex_);
      if (!status_.running) return;
      ++status_.shots;
      told = on_change_;
    }
    if (told) told();
  }

  bool stop() {
    std::lock_guard lock(mutex_);
    ++stops_;
    if (!status_.running) return false;
    status_.running = false;
    return true;
  }

  modes::DesktopModeStatus status() {
    std::lock_guard lock(mutex_);
    return status_;
  }
  size_t starts() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  modes::DesktopModeRequest request(size_t i) {
    std::lock_guard lock(mutex_);
    return requests_.at(i);
  }
  int stops() {
    std::lock_guard lock(mutex_);
    return stops_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> answer_ = "Untitled - Notepad";
  modes::DesktopModeStatus status_;
  std::function<void()> on_change_;
  std::vector<modes::DesktopModeRequest> requests_;
  int stops_ = 0;
};

}  // namespace clickory::testing
