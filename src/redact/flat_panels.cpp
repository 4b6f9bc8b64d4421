#include "redact/flat_panels.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace clickory::redact {
namespace {

// Colours this close count as the panel's own (screens paint panels flat).
constexpr int SAME_COLOUR = 6;
// A panel is at least a line of small text high and not much more than two.
constexpr int MIN_HEIGHT = 16, MAX_HEIGHT = 90, MIN_WIDTH = 36;
// The panel's colour covers most of its box (it has letters on it, and rounded corners).
constexpr double MIN_FILL = 0.55, MAX_FILL = 0.97;

bool same_colour(const std::uint8_t* a, const std::uint8_t* b) {
  return std::abs(a[0] - b[0]) <= SAME_COLOUR && std::abs(a[1] - b[1]) <= SAME_COLOUR &&
         std::abs(a[2] - b[2]) <= SAME_COLOUR;
}

int luminance(const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

class Regions {
 public:
  explicit Regions(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }
  std::uint32_t find(std::uint32_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a), b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::uint32_t> parent_;
};

struct Extent {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  long long pixels = 0;
  std::size_t first = 0;  // a pixel of it, for its colour
};

// Whether the letters inside the panel's box (what is not its colour) are lighter than it.
bool lighter_inside(const RgbImage& picture, const Box& box, const std::uint8_t* colour) {
  long long sum = 0, count = 0;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x)
      if (!same_colour(picture.at(x, y), colour)) sum += luminance(picture.at(x, y)), ++count;
  return count > 0 && sum / count > luminance(colour);
}

}  // namespace

std::vector<FlatPanel> flat_panels(const RgbImage& picture) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return {};
  Regions regions(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto i = static_cast<std::uint32_t>(y * w + x);
      if (x > 0 && same_colour(picture.at(x, y), picture.at(x - 1, y))) regions.join(i, i - 1);
      if (y > 0 && same_colour(picture.at(x, y), picture.at(x, y - 1)))
        regions.join(i, i - static_cast<std::uint32_t>(w));
    }
  // Each region's root is its first pixel in reading order, so regions are numbered as met.
  std::vector<std::uint32_t> number(static_cast<std::size_t>(w) * h);
  std::vector<Extent> extents;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto i = static_cast<std::uint32_t>(y * w + x);
      const std::uint32_t root = regions.find(i);
      if (root == i) {
        number[i] = static_cast<std::uint32_t>(extents.size());
        extents.push_back({});
        extents.back().first = i;
      }
      Extent& e = extents[number[root]];
      e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
      e.x1 = std::max(e.x1, x), e.y1 = std::max(e.y1, y);
      ++e.pixels;
    }
  std::vector<FlatPanel> panels;
  for (const Extent& e : extents) {
    const Box box{e.x0, e.y0, e.x1 - e.x0 + 1, e.y1 - e.y0 + 1};
    const double fill =
        static_cast<double>(e.pixels) / (static_cast<double>(box.width) * box.height);
    if (box.height < MIN_HEIGHT || box.height > MAX_HEIGHT || box.width < MIN_WIDTH ||
        fill < MIN_FILL || fill > MAX_FILL)
      continue;
    const std::uint8_t* colour = picture.pixels.data() + 3 * e.first;
    panels.push_back({box, lighter_inside(picture, box, colour)});
  }
  std::sort(panels.begin(), panels.end(), [](const FlatPanel& a, const FlatPanel& b) {
    return a.box.y != b.box.y ? a.box.y < b.box.y : a.box.x < b.box.x;
  });
  return panels;
}

}  // namespace clickory::redact
