// The MP4 module's picture reading, the same on every system around the system's reader.
#include "util/mp4_picture.h"

#include <exception>

namespace clickory::mp4 {

std::optional<BgrPicture> read_bgr_picture(const char* path) noexcept {
  try {
    return path ? read_with_system_codecs(path) : std::nullopt;
  } catch (const std::exception&) {  // out of memory for a huge picture
    return std::nullopt;
  }
}

}  // namespace clickory::mp4
