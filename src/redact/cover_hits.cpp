#include <algorithm>

#include "redact/box_merge.h"
#include "redact/sensitive_text.h"

namespace clickory::redact {

void cover_hits(RgbImage& picture, const std::vector<Hit>& hits,
                std::array<std::uint8_t, 3> color) {
  for (const Hit& h : clipped_hits(hits, picture.width, picture.height, 0))
    for (int y = h.box.y; y < h.box.y + h.box.height; ++y)
      for (int x = h.box.x; x < h.box.x + h.box.width; ++x)
        std::copy(color.begin(), color.end(), picture.at(x, y));
}

}  // namespace clickory::redact
