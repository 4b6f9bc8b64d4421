#pragma once
// The pixel size of PNG, JPEG, GIF and BMP files from their first bytes, without any codec.

#include <optional>
#include <string>
#include <string_view>

namespace clickory::imaging {

struct PictureHeader {
  std::string extension;  // "png", "jpeg", "gif" or "bmp"
  int width = 0;
  int height = 0;
};

// Recognises PNG, JPEG, GIF and BMP by their signature and reads the pixel size from the
// header; nothing for other content or a header that is cut short or claims no pixels.
std::optional<PictureHeader> read_picture_header(std::string_view bytes);

}  // namespace clickory::imaging
