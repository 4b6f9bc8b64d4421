// Queries that may hang, answered within their callers' limits.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/bounded_worker.h"

namespace clickory::platform {
namespace {

using namespace std::chrono_literals;

TEST(BoundedWorker, GivesTheAnswerInTime) {
  BoundedWorker worker;
  EXPECT_EQ(worker.run<int>(BoundedWorker::Clock::now() + 10s, [] { return std::optional<int>(7); }), 7);
}

TEST(BoundedWorker, AQueryThatRaisesGivesNothing) {
  BoundedWorker worker;
  EXPECT_EQ(worker.run<int>(BoundedWorker::Clock::now() + 10s,
                            []() -> std::optional<int> { throw std::runtime_error("gone"); }),
            std::nullopt);
}

// A program that never answers: its caller gets nothing at its deadline, the queries queued
// behind it while it hangs are skipped, and the worker serves again once it returns.
TEST(BoundedWorker, AHangingQueryHoldsUpOnlyTheThread) {
  BoundedWorker worker;
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::atomic<int> ran{0};
  auto hang = [&]() -> std::optional<int> {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return released; });
    ++ran;
    return 1;
  };
  auto start = BoundedWorker::Clock::now();
  EXPECT_EQ(worker.run<int>(start + 50ms, hang), std::nullopt);
  EXPECT_EQ(worker.run<int>(BoundedWorker::Clock::now() + 50ms, [&] { ++ran; return std::optional<int>(2); }),
            std::nullopt);
  EXPECT_LT(BoundedWorker::Clock::now() - start, 5s);
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  EXPECT_EQ(worker.run<int>(BoundedWorker::Clock::now() + 10s, [] { return std::optional<int>(3); }), 3);
  EXPECT_EQ(ran.load(), 1);  // the one queued behind the hang was skipped
}

}  // namespace
}  // namespace clickory::platform
