#include "redact/gray_image.h"

#include <algorithm>
#include <cstdlib>

namespace clickory::redact {

GrayImage gray_of(const RgbImage& picture) {
  GrayImage out(picture.width, picture.height);
  const std::uint8_t* p = picture.pixels.data();
  for (std::uint8_t& g : out.pixels) {
    g = static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    p += 3;
  }
  return out;
}

bool is_uniform(const GrayImage& image) {
  if (image.pixels.empty()) return true;
  const int first = image.pixels.front();
  return std::all_of(image.pixels.begin(), image.pixels.end(),
                     [first](std::uint8_t g) { return std::abs(g - first) <= 8; });
}

namespace {

// Sums of the image over every rectangle from the top left, one row and column of zeros
// in front.
std::vector<std::uint32_t> integral_of(const GrayImage& image) {
  const int w = image.width + 1;
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * (image.height + 1), 0);
  for (int y = 0; y < image.height; ++y) {
    std::uint32_t row = 0;
    for (int x = 0; x < image.width; ++x) {
      row += image.at(x, y);
      sums[static_cast<std::size_t>(y + 1) * w + x + 1] =
          sums[static_cast<std::size_t>(y) * w + x + 1] + row;
    }
  }
  return sums;
}

}  // namespace

namespace {

// Calls paint(x, y, pixel, mean of its surroundings) for every pixel.
template <typename Paint>
GrayImage by_surroundings(const GrayImage& image, int radius, Paint paint) {
  const std::vector<std::uint32_t> sums = integral_of(image);
  const int w = image.width + 1;
  const auto sum_at = [&](int x, int y) { return sums[static_cast<std::size_t>(y) * w + x]; };
  GrayImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    const int y0 = std::max(0, y - radius), y1 = std::min(image.height, y + radius + 1);
    for (int x = 0; x < image.width; ++x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(image.width, x + radius + 1);
      const std::uint32_t total = sum_at(x1, y1) - sum_at(x0, y1) - sum_at(x1, y0) + sum_at(x0, y0);
      const auto area = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      out.at(x, y) = paint(image.at(x, y), static_cast<int>(total / area));
    }
  }
  return out;
}

}  // namespace

GrayImage dark_on_light(const GrayImage& image, int radius) {
  return by_surroundings(image, radius, [](int g, int mean) {
    return static_cast<std::uint8_t>(mean < 128 ? 255 - g : g);
  });
}

GrayImage distance_from_ground(const GrayImage& image, int radius) {
  return by_surroundings(image, radius, [](int g, int mean) {
    return static_cast<std::uint8_t>(255 - std::min(255, 2 * std::abs(g - mean)));
  });
}

GrayImage enlarged(const GrayImage& image, int factor) {
  if (factor <= 1) return image;
  GrayImage out(image.width * factor, image.height * factor);
  for (int y = 0; y < out.height; ++y) {
    // Sample centres: output pixel y covers source position (y + 0.5) / factor - 0.5.
    const int sy = (2 * y + 1) * 256 / (2 * factor) - 128;
    const int y0 = std::clamp(sy >> 8, 0, image.height - 1);
    const int y1 = std::min(y0 + 1, image.height - 1);
    const int fy = sy < 0 ? 0 : sy & 255;
    for (int x = 0; x < out.width; ++x) {
      const int sx = (2 * x + 1) * 256 / (2 * factor) - 128;
      const int x0 = std::clamp(sx >> 8, 0, image.width - 1);
      const int x1 = std::min(x0 + 1, image.width - 1);
      const int fx = sx < 0 ? 0 : sx & 255;
      const int top = image.at(x0, y0) * (256 - fx) + image.at(x1, y0) * fx;
      const int bottom = image.at(x0, y1) * (256 - fx) + image.at(x1, y1) * fx;
      out.at(x, y) = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
    }
  }
  return out;
}

}  // namespace clickory::redact
