// The MP4 module's picture reading, the same on every system around the system's reader.
#include "util/mp4_picture.h"

#include <exception>
#include <utility>

namespace clickory::mp4 {

bool read_rgb_picture(const char* path, RgbPicture& picture) noexcept {
  try {
    return path && read_with_system_codecs(path, picture);
  } catch (const std::exception&) {  // out of memory for a huge picture
    return false;
  }
}

void ReadAhead::wait() {
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::start(const char* path) {
  wait();
  started_ = false;
  if (!path) return;
  path_ = path;
  try {
    thread_ = std::thread([this] { read_ = read_rgb_picture(path_.c_str(), picture_); });
    started_ = true;
  } catch (const std::exception&) {
    // No thread to be had: take reads it when it is asked for.
  }
}

bool ReadAhead::take(const char* path, RgbPicture& picture) {
  wait();
  const bool ready = started_ && path && path_ == path;
  started_ = false;
  if (!ready) return read_rgb_picture(path, picture);
  std::swap(picture, picture_);
  return read_;
}

}  // namespace clickory::mp4
