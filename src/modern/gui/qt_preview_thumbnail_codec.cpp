// Thumbnails and fitted pictures through the picture codec, for the builds without libvips
// (on Windows the codec is the Windows Imaging Component).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/picture_codec.h"
#include "modern/gui/qt_preview_thumbnail.h"

namespace clickory::modern {
namespace {

QImage to_qimage(const RgbImage& picture) {
  QImage out(picture.width, picture.height, QImage::Format_RGB888);
  size_t row = static_cast<size_t>(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(out.scanLine(y), picture.pixels.data() + row * y, row);
  return out;
}

// The picture scaled by the factor `scale_of` gives for it, at least one pixel each way;
// nothing when it cannot be read.
template <typename ScaleOf>
std::optional<QImage> decode_scaled(const std::filesystem::path& image, ScaleOf scale_of) {
  try {
    RgbImage picture = imaging::read_rgb(image);
    if (picture.empty()) return std::nullopt;
    double scale = scale_of(picture);
    int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    int height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
    if (width == picture.width && height == picture.height) return to_qimage(picture);
    return to_qimage(imaging::resize_rgb(picture, width, height));
  } catch (const imaging::ImageError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<QImage> decode_thumbnail(const std::filesystem::path& image, int width) {
  if (width <= 0) return std::nullopt;
  return decode_scaled(image, [width](const RgbImage& p) { return double(width) / p.width; });
}

std::optional<QImage> decode_picture_within(const std::filesystem::path& image, QSize bounds) {
  if (bounds.isEmpty()) return std::nullopt;
  return decode_scaled(image, [bounds](const RgbImage& p) {
    return std::min({1.0, double(bounds.width()) / p.width, double(bounds.height()) / p.height});
  });
}

}  // namespace clickory::modern
