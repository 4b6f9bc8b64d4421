#include "redact/box_merge.h"

#include <algorithm>

namespace clickory::redact {
namespace {

// Where one thing was read as two kinds (a key split by OCR reads as a token in one reading
// and as a key in the other), the more specific kind names the merged hit.
int precedence(HitKind kind) {
  switch (kind) {
    case HitKind::key:
      return 0;
    case HitKind::email:
      return 1;
    case HitKind::iban:
      return 2;
    case HitKind::card:
      return 3;
    case HitKind::secret_value:
      return 4;
    case HitKind::token:
      return 5;
    case HitKind::ip_address:
      return 6;
    case HitKind::phone:
      return 7;
  }
  return 8;
}

}  // namespace

Box union_of(const Box& a, const Box& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool boxes_overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::vector<Hit> merge_hits(std::vector<Hit> hits) {
  // Merging can make a box reach one it missed before, so repeat until nothing changes.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < hits.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < hits.size(); ++j)
        if (boxes_overlap(hits[i].box, hits[j].box)) {
          hits[i].box = union_of(hits[i].box, hits[j].box);
          if (precedence(hits[j].kind) < precedence(hits[i].kind)) hits[i].kind = hits[j].kind;
          hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.box.y != b.box.y ? a.box.y < b.box.y : a.box.x < b.box.x;
  });
  return hits;
}

Box clipped(const Box& box, int width, int height, int margin) {
  const int x0 = std::max(0, box.x - margin), y0 = std::max(0, box.y - margin);
  const int x1 = std::min(width, box.x + box.width + margin);
  const int y1 = std::min(height, box.y + box.height + margin);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<Hit> clipped_hits(const std::vector<Hit>& hits, int width, int height, int margin) {
  std::vector<Hit> out;
  for (const Hit& h : hits) {
    const Box box = clipped(h.box, width, height, margin);
    if (box.width > 0 && box.height > 0) out.push_back({h.kind, box});
  }
  return out;
}

}  // namespace clickory::redact
