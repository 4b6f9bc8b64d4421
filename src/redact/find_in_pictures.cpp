#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "common/cancellation.h"
#include "imaging/picture_codec.h"
#include "redact/ocr_limit.h"
#include "redact/ocr_threads.h"
#include "redact/sensitive_text.h"

namespace clickory::redact {
namespace {

namespace fs = std::filesystem;

PictureHits hits_of_file(SensitiveTextFinder& finder, const fs::path& file) {
  PictureHits out{file, {}, std::nullopt};
  try {
    // Refused from the header, before a huge picture is decoded only to be skipped.
    const imaging::PictureSize size = imaging::read_picture_size(file);
    require_ocr_size(size.width, size.height);
    out.hits = finder.find(imaging::read_rgb(file));
  } catch (const PictureTooLarge& e) {
    out.skipped = e.what();
  } catch (const imaging::ImageError& e) {
    out.skipped = e.what();
  }
  return out;
}

// The shared state of one batch: the next file to take, the count done, and the first
// failure, after which every worker stops at its next file.
class Batch {
 public:
  Batch(const std::vector<fs::path>& files,
        const std::function<void(std::size_t, std::size_t)>& on_progress)
      : files_(files), on_progress_(on_progress), results_(files.size()) {}

  void work(SensitiveTextFinder& finder) {
    const SingleThreadedOcr one_thread;
    for (std::size_t i = next_++; i < files_.size() && !stopped_; i = next_++) {
      try {
        throw_if_cancelled();
        results_[i] = hits_of_file(finder, files_[i]);
        report_done();
      } catch (...) {
        fail(std::current_exception());
      }
    }
  }

  // Starts a worker's own finder first; a failure to load it ends the batch.
  void work_with_own_finder(const fs::path& model_dir) {
    try {
      SensitiveTextFinder finder(model_dir);
      work(finder);
    } catch (...) {
      fail(std::current_exception());
    }
  }

  std::vector<PictureHits> results() {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(results_);
  }

 private:
  void report_done() {
    std::lock_guard lock(mutex_);
    ++done_;
    if (on_progress_ && !failure_) on_progress_(done_, files_.size());
  }

  void fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    stopped_ = true;
  }

  const std::vector<fs::path>& files_;
  const std::function<void(std::size_t, std::size_t)>& on_progress_;
  std::vector<PictureHits> results_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::size_t done_ = 0;
  std::exception_ptr failure_;
};

unsigned worker_count(unsigned threads, std::size_t files) {
  const unsigned wanted =
      threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(wanted, files));
}

}  // namespace

std::vector<PictureHits> find_in_pictures(
    const std::vector<fs::path>& files,
    const std::function<void(std::size_t done, std::size_t total)>& on_progress, unsigned threads,
    const fs::path& model_dir) {
  if (files.empty()) return {};
  // Loaded here, so that a missing model is told before any picture is read.
  SensitiveTextFinder first(model_dir);
  throw_if_cancelled();
  Batch batch(files, on_progress);
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < worker_count(threads, files.size()); ++t)
    workers.emplace_back([&batch, &model_dir] { batch.work_with_own_finder(model_dir); });
  batch.work(first);
  for (std::thread& w : workers) w.join();
  return batch.results();
}

}  // namespace clickory::redact
