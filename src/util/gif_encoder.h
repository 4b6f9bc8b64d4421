#pragma once
// A streaming animated-GIF writer: each frame is reduced to a palette and compressed as it
// arrives, so memory holds one frame whatever the length of the animation.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/rgb_image.h"
#include "platform/new_file.h"

namespace clickory::util {

// A frame as palette indices with its palette (at most 256 RGB entries).
struct IndexedFrame {
  std::vector<std::uint8_t> palette;  // 3 bytes per entry
  std::vector<std::uint8_t> indices;  // one per pixel
};

// Frames with at most 256 colours keep them exactly; for others libimagequant picks the
// palette from the colour counts and each colour takes its nearest entry (no dithering).
IndexedFrame to_palette(const RgbImage& frame);

// GIF's variable-length-code LZW of palette indices with 8-bit minimum code size.
std::string lzw_compress(const std::vector<std::uint8_t>& indices);

class GifEncoder {
 public:
  // Starts the file (logical screen and endless looping); it appears under `path` only once
  // finished. Raises SaveError.
  GifEncoder(const std::filesystem::path& path, int width, int height);
  // Appends a frame of the screen's size shown for `delay_cs` hundredths of a second.
  void add_frame(const RgbImage& frame, int delay_cs);
  // Writes the trailer and puts the file in place; raises SaveError when writing failed.
  void finish();

 private:
  void put(const std::string& bytes);
  platform::NewFile out_;
  int width_;
  int height_;
};

}  // namespace clickory::util
