#pragma once
// A caption per desktop shot: the element under the press is read at the moment of the
// press, on a thread of its own, and the sentence goes into the shot's sidecar once both the
// shot and the element are known. Nothing here waits on the input hook's thread.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace clickory::tracker {

// How long the accessibility interfaces get to tell what was pressed.
constexpr std::chrono::milliseconds CAPTION_TIME_LIMIT{300};

class PendingCaption;

class StepCaptions {
 public:
  explicit StepCaptions(std::chrono::milliseconds time_limit = CAPTION_TIME_LIMIT);

  // Called at an accepted press in `hwnd`; starts reading the element and returns at once.
  std::shared_ptr<PendingCaption> begin(platform::WindowHandle hwnd, int x, int y,
                                        const std::string& button);
  // Waits until every begun caption has been written or dropped, at most `timeout`; true
  // when none is left.
  bool wait_idle(std::chrono::milliseconds timeout);

  struct Shared;

 private:
  std::chrono::milliseconds time_limit_;
  std::shared_ptr<Shared> shared_;
};

// One press's caption on its way to the sidecar.
class PendingCaption {
 public:
  explicit PendingCaption(std::shared_ptr<StepCaptions::Shared> shared, std::string button);
  ~PendingCaption();

  // A second press merged into this one by the hook: the caption says "Double click".
  void merge_press();
  // The shot of this press was written to `image`: the caption follows it as soon as known.
  void shot_saved(const std::filesystem::path& image);
  // The press gave no shot: the caption is dropped.
  void shot_failed();
  // What the accessibility interfaces told (nothing when they told nothing in time).
  void element_read(const std::string& window_title,
                    const std::optional<platform::AccessibleElement>& element);

 private:
  struct State;
  void finish_if_complete(std::unique_lock<std::mutex>& lock);
  std::unique_ptr<State> state_;
  std::shared_ptr<StepCaptions::Shared> shared_;
};

}  // namespace clickory::tracker
