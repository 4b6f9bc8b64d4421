#pragma once
// One thread that answers queries in turn for callers that wait a bounded time. A query whose
// caller has already given up is skipped, and a query that hangs holds up only the thread,
// never its callers. For services that must stay on one thread (a library that is not
// thread-safe) and that may block on a program that does not answer.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace clickory::platform {

class BoundedWorker {
 public:
  using Clock = std::chrono::steady_clock;

  BoundedWorker();
  // Lets a running query finish on its own; the thread ends after it.
  ~BoundedWorker();
  BoundedWorker(const BoundedWorker&) = delete;
  BoundedWorker& operator=(const BoundedWorker&) = delete;

  // Runs `query` on the worker thread and gives its result, or nothing when the deadline
  // passes first (the query is then skipped if it has not begun). A query that raises gives
  // nothing as well.
  template <class T>
  std::optional<T> run(Clock::time_point deadline, std::function<std::optional<T>()> query) {
    auto answer = std::make_shared<Answer<T>>();
    submit(deadline, [answer, query = std::move(query)] {
      std::optional<T> value = answer_of(query);
      std::lock_guard lock(answer->mutex);
      answer->value = std::move(value);
      answer->done = true;
      answer->ready.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    if (!answer->ready.wait_until(lock, deadline, [&] { return answer->done; })) return std::nullopt;
    std::optional<T> result = std::move(answer->value);
    return result;
  }

 private:
  template <class T>
  static std::optional<T> answer_of(const std::function<std::optional<T>()>& query) {
    try {
      return query();
    } catch (...) {
      return std::nullopt;
    }
  }
  template <class T>
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::optional<T> value;
  };
  struct Queue;

  void submit(Clock::time_point deadline, std::function<void()> job);

  std::shared_ptr<Queue> queue_;
};

}  // namespace clickory::platform
