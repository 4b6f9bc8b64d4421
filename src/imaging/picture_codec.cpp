#include "imaging/picture_codec.h"

#include <fstream>

#include "imaging/codec_support.h"
#include "imaging/picture_header.h"

namespace clickory::imaging {

bool exceeds_picture_limit(PictureSize size) {
  return static_cast<long long>(size.width) * size.height > MAX_PICTURE_PIXELS;
}

std::string picture_limit_reason(PictureSize size) {
  return "the picture is too large (" + std::to_string(size.width) + " x " + std::to_string(size.height) +
         " pixels; at most " + std::to_string(MAX_PICTURE_PIXELS / 1'000'000) + " million are read)";
}

std::string display_path(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

ImageError unidentified_picture(const std::filesystem::path& path) {
  return ImageError("cannot identify image file '" + display_path(path) + "'");
}

void refuse_if_too_large(PictureSize size) {
  if (exceeds_picture_limit(size)) throw ImageError(picture_limit_reason(size));
}

std::optional<PictureSize> size_from_header(const std::filesystem::path& path) {
  constexpr std::size_t kHeaderBytes = 256 * 1024;  // JPEG sizes may follow large metadata
  std::string head(kHeaderBytes, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  auto header = read_picture_header(head);
  if (!header) return std::nullopt;
  return PictureSize{header->width, header->height};
}

void check_target_size(int width, int height) {
  if (width <= 0 || height <= 0)
    throw ImageError("cannot resize a picture to " + std::to_string(width) + " x " + std::to_string(height));
}

}  // namespace clickory::imaging
