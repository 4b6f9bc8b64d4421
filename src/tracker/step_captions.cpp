#include "tracker/step_captions.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "common/console.h"
#include "tracker/step_caption.h"
#include "util/sidecar.h"

namespace clickory::tracker {

struct StepCaptions::Shared {
  std::mutex mutex;
  std::condition_variable idle;
  int open = 0;

  void opened() {
    std::lock_guard lock(mutex);
    ++open;
  }
  void closed() {
    std::lock_guard lock(mutex);
    if (--open == 0) idle.notify_all();
  }
};

struct PendingCaption::State {
  std::mutex mutex;
  std::string button;
  bool doubled = false;
  bool element_known = false;
  std::string window_title;
  std::optional<platform::AccessibleElement> element;
  std::optional<std::filesystem::path> image;
  bool closed = false;
};

PendingCaption::PendingCaption(std::shared_ptr<StepCaptions::Shared> shared, std::string button)
    : state_(std::make_unique<State>()), shared_(std::move(shared)) {
  state_->button = std::move(button);
  shared_->opened();
}

PendingCaption::~PendingCaption() {
  // A caption forgotten on some path must not keep a waiting command line running.
  if (!state_->closed) shared_->closed();
}

void PendingCaption::merge_press() {
  std::lock_guard lock(state_->mutex);
  state_->doubled = true;
}

void PendingCaption::shot_saved(const std::filesystem::path& image) {
  std::unique_lock lock(state_->mutex);
  state_->image = image;
  finish_if_complete(lock);
}

void PendingCaption::shot_failed() {
  std::unique_lock lock(state_->mutex);
  if (state_->closed) return;
  state_->closed = true;
  lock.unlock();
  shared_->closed();
}

void PendingCaption::element_read(const std::string& window_title,
                                  const std::optional<platform::AccessibleElement>& element) {
  std::unique_lock lock(state_->mutex);
  state_->window_title = window_title;
  state_->element = element;
  state_->element_known = true;
  finish_if_complete(lock);
}

void PendingCaption::finish_if_complete(std::unique_lock<std::mutex>& lock) {
  if (state_->closed || !state_->element_known || !state_->image) return;
  state_->closed = true;
  std::string caption = compose_caption(press_words(state_->button, state_->doubled), state_->element,
                                        state_->window_title);
  std::filesystem::path image = *state_->image;
  lock.unlock();
  try {
    util::write_sidecar_text(image, caption);
  } catch (const std::exception& e) {
    // The shot stands as it is; only its description is missing.
    console::line(std::string("[WARN] Could not save the caption: ") + console::printable(e.what(), 400));
  }
  shared_->closed();
}

StepCaptions::StepCaptions(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<PendingCaption> StepCaptions::begin(platform::WindowHandle hwnd, int x, int y,
                                                    const std::string& button) {
  auto pending = std::make_shared<PendingCaption>(shared_, button);
  auto limit = time_limit_;
  std::thread([pending, hwnd, x, y, limit] {
    auto p = platform::current();
    std::optional<platform::AccessibleElement> element;
    std::string title;
    try {
      title = p->get_window_text(hwnd);
      element = p->accessible_element_at(hwnd, x, y, limit);
    } catch (...) {
      // Nothing known: the caption names the window only.
    }
    pending->element_read(title, element);
  }).detach();
  return pending;
}

bool StepCaptions::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, timeout, [&] { return shared_->open == 0; });
}

}  // namespace clickory::tracker
