#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/terminal.h"

namespace clickory::platform {
namespace {

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

class PosixTerminal : public Terminal {
 public:
  bool is_terminal(StandardStream stream) override {
    return isatty(stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
  }

  // The signals are blocked in every thread (threads started later inherit the mask) and
  // taken by one thread with sigwait, so the handler runs as ordinary code, not inside a
  // signal handler.
  void watch_stop_requests(StopRequestHandler handler) override {
    std::call_once(once_, [&] {
      sigset_t set = stop_signals();
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      std::thread([set, handler = std::move(handler)] {
        for (;;) {
          int signal = 0;
          if (sigwait(&set, &signal) != 0) continue;
          handler(signal == SIGINT ? StopRequest::interrupt : StopRequest::terminate);
        }
      }).detach();
    });
  }

 private:
  std::once_flag once_;
};

}  // namespace

std::shared_ptr<Terminal> make_native_terminal() { return std::make_shared<PosixTerminal>(); }

}  // namespace clickory::platform
