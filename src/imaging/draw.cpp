#include "imaging/draw.h"

#include <algorithm>
#include <cmath>

namespace clickory::imaging {

void draw_ring(RgbImage& picture, int cx, int cy, int radius, int width, Colour colour) {
  if (radius <= 0 || width <= 0) return;
  // Pixel centres sit on whole coordinates; the box's edge lies half a pixel beyond the
  // outermost pixels, so the ring covers distances in (radius + 0.5 - width, radius + 0.5].
  const double outer = radius + 0.5;
  const double inner = outer - width;
  const double outer_sq = outer * outer;
  const double inner_sq = inner > 0 ? inner * inner : -1.0;
  const int y0 = std::max(cy - radius, 0), y1 = std::min(cy + radius, picture.height - 1);
  const int x0 = std::max(cx - radius, 0), x1 = std::min(cx + radius, picture.width - 1);
  for (int y = y0; y <= y1; ++y) {
    const double dy = y - cy;
    for (int x = x0; x <= x1; ++x) {
      const double dx = x - cx;
      const double d_sq = dx * dx + dy * dy;
      if (d_sq <= outer_sq && d_sq > inner_sq) {
        std::uint8_t* p = picture.at(x, y);
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
      }
    }
  }
}

}  // namespace clickory::imaging
