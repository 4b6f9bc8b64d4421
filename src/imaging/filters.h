#pragma once
// Pixel filters on plain RGB pictures: a light Gaussian blur, the reduction to a small
// thumbnail in which every source pixel counts, and the bounding box of a difference.

#include <cstdint>
#include <optional>

#include "common/rgb_image.h"

namespace clickory::imaging {

// Gaussian blur with standard deviation `sigma` (pixels), edges extended. The kernel is
// cut where its 8-bit fixed-point weights become zero, so a small sigma costs a few taps.
// A sigma of 0 or less gives an unchanged copy.
RgbImage gaussian_blur(const RgbImage& picture, double sigma);
// The same into `out`, whose storage is reused when it is large enough (it must not be
// `picture` itself).
void gaussian_blur_into(const RgbImage& picture, double sigma, RgbImage& out);

// Scales to exactly `width` x `height` with a triangle (bilinear) filter whose support
// widens with the reduction factor, so each result pixel averages its whole source area.
// Raises std::invalid_argument for an empty picture or a target size below 1.
RgbImage reduce_triangle(const RgbImage& picture, int width, int height);

// A box of pixels; right and bottom are exclusive.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::int64_t area() const { return std::int64_t(right - left) * (bottom - top); }
  bool operator==(const PixelBox&) const = default;
};

// The bounding box of every pixel in which any channel differs, over the area both
// pictures cover from their top-left corners; nothing when they agree there.
// The search ends early once the box covers `stop_area` pixels; the box given back then
// covers at least that much but may be smaller than the full one.
std::optional<PixelBox> difference_bbox(const RgbImage& a, const RgbImage& b,
                                        std::int64_t stop_area = INT64_MAX);

}  // namespace clickory::imaging
