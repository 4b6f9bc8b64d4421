// The MP4 export's own PNG reader walks chunks and undoes row filters itself: whatever the
// file holds, it either gives a picture whose pixels fill its size or declines, never reading
// or writing past its buffers (the sanitizer builds catch that).

#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "util/mp4_picture.h"

using namespace clickory;

namespace {

const std::filesystem::path& picture() {
  static const std::filesystem::path path = fuzz::scratch_dir() / "shot.png";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::write_file(picture(), fuzz::as_text(data, size));
  mp4::RgbPicture shot;
  if (mp4::read_plain_png(picture().string().c_str(), shot) &&
      (shot.width <= 0 || shot.height <= 0 ||
       shot.pixels.size() != static_cast<std::size_t>(shot.stride()) * shot.height)) {
    std::fprintf(stderr, "mp4_png: a picture was read whose pixels do not fill its size\n");
    std::abort();
  }
  return 0;
}
