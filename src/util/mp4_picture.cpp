// The MP4 module's picture reading, the same on every system around the system's reader.
#include "util/mp4_picture.h"

#include <exception>

namespace clickory::mp4 {

bool read_rgb_picture(const char* path, RgbPicture& picture) noexcept {
  try {
    return path && read_with_system_codecs(path, picture);
  } catch (const std::exception&) {  // out of memory for a huge picture
    return false;
  }
}

}  // namespace clickory::mp4
