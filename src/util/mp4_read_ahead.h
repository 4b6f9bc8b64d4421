#pragma once
// The MP4 module's second thread: while the caller codes one frame, the next picture is read
// and made into a frame, so that with two cores the export takes about as long as the longer
// of the two, not their sum.

#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace clickory::mp4 {

// Makes a `Result` from each path on a thread of its own. The results take turns in two
// slots, the caller's and this one's, so that nothing is allocated once both have the size;
// `make` runs for one path at a time, on the thread or on the caller's.
template <typename Result>
class ReadAhead {
 public:
  // `make` fills its result from the picture at the path and says whether it could; `slot`
  // is the second place for results, beside the caller's.
  ReadAhead(std::function<bool(const char* path, Result& into)> make, Result slot)
      : make_(std::move(make)), slot_(std::move(slot)) {}
  ~ReadAhead() { wait(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts on `path`; a result still in the making is waited for and dropped.
  void start(const char* path) {
    wait();
    started_ = false;
    if (!path) return;
    path_ = path;
    try {
      thread_ = std::thread([this] { made_ = make(path_.c_str(), slot_); });
      started_ = true;
    } catch (const std::exception&) {
      // No thread to be had: take makes it when it is asked for.
    }
  }

  // Fills `result` for `path`, swapping in the one made ahead when it is for that path, else
  // making it on the calling thread. False when it could not be made.
  bool take(const char* path, Result& result) {
    wait();
    const bool ready = started_ && path && path_ == path;
    started_ = false;
    if (!ready) return path && make(path, result);
    std::swap(result, slot_);
    return made_;
  }

 private:
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

  // Nothing may leave a thread's function; memory running out is a result not made.
  bool make(const char* path, Result& into) noexcept {
    try {
      return make_(path, into);
    } catch (const std::exception&) {
      return false;
    }
  }

  std::function<bool(const char*, Result&)> make_;
  std::thread thread_;
  std::string path_;
  Result slot_;
  bool made_ = false;
  bool started_ = false;
};

}  // namespace clickory::mp4
