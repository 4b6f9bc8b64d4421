// Our GIF encoder (palette choice and LZW) on frames of any size and colours: libvips' own
// GIF reader must read the file back, with every pixel exact while a frame has at most 256
// colours and the size right always.

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "fuzz_support.h"
#include "imaging/png_file.h"
#include "util/gif_encoder.h"

using namespace clickory;

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "gif_frames: %s\n", what);
  std::abort();
}

// The first two bytes give the size (up to 96 x 96), the rest the pixels, repeated as needed.
RgbImage frame_of(const std::uint8_t* data, std::size_t size) {
  RgbImage frame(1 + data[0] % 96, 1 + data[1] % 96);
  std::size_t n = size - 2;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = n ? data[2 + i % n] : 0;
  return frame;
}

std::size_t colour_count(const RgbImage& frame) {
  std::unordered_set<std::uint32_t> colours;
  for (std::size_t i = 0; i < frame.pixels.size(); i += 3)
    colours.insert(frame.pixels[i] << 16 | frame.pixels[i + 1] << 8 | frame.pixels[i + 2]);
  return colours.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  RgbImage frame = frame_of(data, size);
  auto path = fuzz::scratch_dir() / "frames.gif";
  util::GifEncoder encoder(path, frame.width, frame.height);
  encoder.add_frame(frame, 10);
  encoder.finish();
  RgbImage back = imaging::read_rgb(path);
  if (back.width != frame.width || back.height != frame.height) fail("libvips reads another size");
  if (colour_count(frame) <= 256 && back.pixels != frame.pixels) fail("a frame of few colours came back changed");
  return 0;
}
