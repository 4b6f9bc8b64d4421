#include "chooser_fixture.h"

#include <atomic>

#include "modes/desktop_mode.h"
#include "tk/tk_thread.h"
#include "tracker/action_hook.h"

namespace clickory::testing {

ChooserDriver::ChooserDriver() {
  tracker::set_chooser_observer([this](const tracker::ChooserWidgets& w) {
    std::lock_guard lock(mutex_);
    opened_.push_back(w);
    cv_.notify_all();
  });
}

ChooserDriver::~ChooserDriver() { tracker::set_chooser_observer(nullptr); }

tracker::ChooserWidgets ChooserDriver::wait_for_chooser(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [&] { return !opened_.empty(); })) {
    ADD_FAILURE() << "no chooser opened";
    return {};
  }
  auto w = opened_.front();
  opened_.pop_front();
  return w;
}

std::string ChooserDriver::tk(const std::vector<tk::Word>& words) {
  return tk::run_on_tk_thread([&](tk::Interpreter& interp) { return interp.call(words); });
}

void ChooserDriver::choose(const tracker::ChooserWidgets& w, const std::string& text) {
  tk({w.combo, "set", text});
  press_start(w);
}

void ChooserDriver::press_start(const tracker::ChooserWidgets& w) { tk({w.button, "invoke"}); }

void ChooserDriver::close(const tracker::ChooserWidgets& w) { tk({"destroy", w.window}); }

bool ChooserDriver::exists(const tracker::ChooserWidgets& w) {
  return tk({"winfo", "exists", w.window}) == "1";
}

Session::Session() : done_(std::async(std::launch::async, modes::start_desktop_mode)) {}

Session::~Session() {
  // The session's hook prints its start line before it takes over the listeners, so an
  // ending hook may come and go before the session's own listeners run: end it again until
  // the session has returned.
  while (!ended(std::chrono::milliseconds(0))) {
    end_listening_session();
    ended(std::chrono::seconds(1));
  }
}

bool Session::ended(std::chrono::milliseconds timeout) {
  return done_.wait_for(timeout) == std::future_status::ready;
}

void end_listening_session() {
  // A session of desktop mode stops as the Stop button stops it; a hook started some other
  // way is ended by one that takes over its listeners.
  modes::stop_desktop_mode();
  tracker::ActionHook hook(0);
  std::atomic<bool> done = false;
  std::thread runner([&] {
    hook.start();
    done = true;
  });
  // stop() takes the same lock under which start() installs the listeners, so asking
  // until start() returns ends the hook whenever it got that far.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    hook.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  runner.join();
}

}  // namespace clickory::testing
