#pragma once
// Drawing on plain RGB pictures.

#include <cstdint>

#include "common/rgb_image.h"

namespace clickory::imaging {

struct Colour {
  std::uint8_t r, g, b;
};

// An unfilled circle outline whose bounding box runs from (cx - radius, cy - radius) to
// (cx + radius, cy + radius): its outer edge touches the box and its `width` pixels lie
// inside it. Whatever falls outside the picture is clipped.
void draw_ring(RgbImage& picture, int cx, int cy, int radius, int width, Colour colour);

}  // namespace clickory::imaging
