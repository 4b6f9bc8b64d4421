#pragma once
// The floor a shot is measured against: a bare MIT-SHM grab converted to RGB, and a minimal
// PNG encoder (one IDAT from libdeflate's zlib compressor, no row filters).

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/rgb_image.h"

struct libdeflate_compressor;

namespace clickory::bench {

class ShmScreen {
 public:
  explicit ShmScreen(Display* display);
  ~ShmScreen();
  // The whole root window as RGB, into a buffer kept between grabs.
  const RgbImage& grab_rgb();

 private:
  Display* display_;
  RgbImage rgb_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
};

// PNG bytes of 8-bit RGB with filter type 0 on every row. Keeps its buffers and compressor
// between pictures: fresh multi-megabyte buffers cost more in page faults than compressing.
class FloorPngEncoder {
 public:
  explicit FloorPngEncoder(int level);
  ~FloorPngEncoder();
  const std::vector<std::uint8_t>& encode(const RgbImage& picture);

 private:
  ::libdeflate_compressor* compressor_;
  std::vector<std::uint8_t> raw_, z_, png_;
};

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace clickory::bench
