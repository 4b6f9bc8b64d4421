#include "platform/bounded_worker.h"

#include <thread>
#include <utility>

namespace clickory::platform {

struct BoundedWorker::Queue {
  struct Job {
    Clock::time_point deadline;
    std::function<void()> work;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool started = false;
  bool closing = false;

  // The thread's loop; it holds the queue alive, so the worker may go first.
  static void serve(std::shared_ptr<Queue> q) {
    while (true) {
      Job job;
      {
        std::unique_lock lock(q->mutex);
        q->wake.wait(lock, [&] { return q->closing || !q->jobs.empty(); });
        if (q->closing) return;
        job = std::move(q->jobs.front());
        q->jobs.pop_front();
      }
      if (Clock::now() < job.deadline) job.work();
    }
  }
};

BoundedWorker::BoundedWorker() : queue_(std::make_shared<Queue>()) {}

BoundedWorker::~BoundedWorker() {
  std::lock_guard lock(queue_->mutex);
  queue_->closing = true;
  queue_->wake.notify_all();
}

void BoundedWorker::submit(Clock::time_point deadline, std::function<void()> job) {
  std::lock_guard lock(queue_->mutex);
  queue_->jobs.push_back({deadline, std::move(job)});
  if (!queue_->started) {
    // Detached: a query stuck in another program must not hold up the end of the process.
    std::thread(Queue::serve, queue_).detach();
    queue_->started = true;
  }
  queue_->wake.notify_one();
}

}  // namespace clickory::platform
