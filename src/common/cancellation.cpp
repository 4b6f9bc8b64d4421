#include "common/cancellation.h"

#include <atomic>

namespace clickory {
namespace {

std::atomic<bool> requested{false};

}  // namespace

void request_cancellation() { requested.store(true); }

bool cancellation_requested() { return requested.load(); }

void throw_if_cancelled() {
  if (cancellation_requested()) throw WorkCancelled{};
}

void clear_cancellation() { requested.store(false); }

}  // namespace clickory
