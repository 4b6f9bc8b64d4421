#pragma once
// The picture as OCR is given it: one grey byte a pixel, prepared so that text reads as
// dark on light wherever it stands (dark themes, white text on coloured buttons), and
// enlarged, since OCR misreads the small letters of screens at their natural size.

#include <cstdint>
#include <vector>

#include "common/rgb_image.h"

namespace clickory::redact {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height bytes, rows top to bottom

  GrayImage() = default;
  GrayImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Luminance (ITU-R BT.601 weights).
GrayImage gray_of(const RgbImage& picture);

// Whether every pixel is within a few levels of the first: nothing to read.
bool is_uniform(const GrayImage& image);

// The image inverted wherever most pixels of the surroundings (a square of 2 * radius + 1
// pixels) are darker than their mean, that is where the ground is darker than what stands on
// it: light text on dark themes and on coloured buttons turns into dark text on light ground.
GrayImage dark_on_light(const GrayImage& image, int radius);

// Text dark on white, whatever its colours: each pixel's difference from the mean of its
// near surroundings (text_radius), on the side away from the ground (dark or light, as
// decided over ground_radius), made dark; plain areas of any colour turn white.
GrayImage text_on_white(const GrayImage& image, int ground_radius, int text_radius);

// The image inverted wherever the mean of its surroundings is below mid grey (a simpler
// rule, which misses light text on mid-tone buttons).
GrayImage dark_on_light_by_level(const GrayImage& image, int radius);

// The image enlarged by a whole factor with bilinear interpolation.
GrayImage enlarged(const GrayImage& image, int factor);

}  // namespace clickory::redact
