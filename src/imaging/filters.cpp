#include "imaging/filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace clickory::imaging {
namespace {

// ---- Gaussian blur ----------------------------------------------------------------

// Weights sum to 256, so every sum of weighted bytes fits a 16-bit word and each pass
// runs in 16-bit lanes. For a deviation of 0.4 the kernel is 10, 236, 10: a Gaussian of
// deviation 0.398.
constexpr int WEIGHT_BITS = 8;
constexpr std::uint16_t ROUND = 1u << (WEIGHT_BITS - 1);

// One side of a symmetric kernel: weights[0] is the centre. Taps whose fixed-point weight
// rounds to zero are dropped; the centre takes up the rounding so the sum stays exact.
std::vector<std::uint16_t> gaussian_weights(double sigma) {
  const int reach = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
  std::vector<double> g(reach + 1);
  double total = 0.0;
  for (int k = 0; k <= reach; ++k) {
    g[k] = std::exp(-(k * k) / (2.0 * sigma * sigma));
    total += k == 0 ? g[k] : 2.0 * g[k];
  }
  const double scale = double(1 << WEIGHT_BITS) / total;
  std::vector<std::uint16_t> w;
  int sides = 0;
  for (int k = 1; k <= reach; ++k) {
    auto v = static_cast<std::uint16_t>(std::lround(g[k] * scale));
    if (v == 0) break;
    w.push_back(v);
    sides += 2 * v;
  }
  w.insert(w.begin(), static_cast<std::uint16_t>((1 << WEIGHT_BITS) - sides));
  return w;
}

// Vertical pass of one row, edges repeated.
void blur_column_pass(const RgbImage& in, int y, const std::vector<std::uint16_t>& w,
                      std::vector<std::uint16_t>& acc, std::uint8_t* mid) {
  const std::size_t n = static_cast<std::size_t>(in.width) * 3;
  const int radius = static_cast<int>(w.size()) - 1;
  const std::uint8_t* centre = in.at(0, y);
  const std::uint16_t w0 = w[0];
  if (radius == 1) {
    const std::uint8_t* up = in.at(0, std::max(y - 1, 0));
    const std::uint8_t* down = in.at(0, std::min(y + 1, in.height - 1));
    const std::uint16_t w1 = w[1];
    for (std::size_t i = 0; i < n; ++i)
      mid[i] = static_cast<std::uint8_t>(
          std::uint16_t(w0 * centre[i] + w1 * (up[i] + down[i]) + ROUND) >> WEIGHT_BITS);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) acc[i] = std::uint16_t(w0 * centre[i]);
  for (int k = 1; k <= radius; ++k) {
    const std::uint8_t* up = in.at(0, std::max(y - k, 0));
    const std::uint8_t* down = in.at(0, std::min(y + k, in.height - 1));
    const std::uint16_t wk = w[k];
    for (std::size_t i = 0; i < n; ++i) acc[i] = std::uint16_t(acc[i] + wk * (up[i] + down[i]));
  }
  for (std::size_t i = 0; i < n; ++i)
    mid[i] = static_cast<std::uint8_t>((acc[i] + ROUND) >> WEIGHT_BITS);
}

std::uint8_t blur_row_pixel(const std::uint8_t* mid, int width, int x, int c,
                            const std::vector<std::uint16_t>& w) {
  unsigned sum = w[0] * mid[x * 3 + c];
  for (int k = 1; k < static_cast<int>(w.size()); ++k) {
    int l = std::max(x - k, 0), r = std::min(x + k, width - 1);
    sum += w[k] * (unsigned(mid[l * 3 + c]) + mid[r * 3 + c]);
  }
  return static_cast<std::uint8_t>((sum + ROUND) >> WEIGHT_BITS);
}

// Horizontal pass of one row; the middle runs without bounds checks.
void blur_row_pass(const std::uint8_t* mid, int width, const std::vector<std::uint16_t>& w,
                   std::uint8_t* out) {
  const int radius = static_cast<int>(w.size()) - 1;
  const int inner_from = std::min(radius, width), inner_to = std::max(width - radius, inner_from);
  for (int x = 0; x < inner_from; ++x)
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = blur_row_pixel(mid, width, x, c, w);
  const std::size_t begin = std::size_t(inner_from) * 3, end = std::size_t(inner_to) * 3;
  if (radius == 1) {
    const std::uint16_t w0 = w[0], w1 = w[1];
    for (std::size_t i = begin; i < end; ++i)
      out[i] = static_cast<std::uint8_t>(
          std::uint16_t(w0 * mid[i] + w1 * (mid[i - 3] + mid[i + 3]) + ROUND) >> WEIGHT_BITS);
  } else {
    for (std::size_t i = begin; i < end; ++i) {
      std::uint16_t sum = std::uint16_t(w[0] * mid[i]);
      for (int k = 1; k <= radius; ++k)
        sum = std::uint16_t(sum + w[k] * (mid[i - 3 * k] + mid[i + 3 * k]));
      out[i] = static_cast<std::uint8_t>((sum + ROUND) >> WEIGHT_BITS);
    }
  }
  for (int x = inner_to; x < width; ++x)
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = blur_row_pixel(mid, width, x, c, w);
}

// ---- Triangle-filter reduction ------------------------------------------------------

struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// Source taps of every result position along one axis. Centres sit on pixel middles;
// out-of-range taps are left out and the rest renormalised.
std::vector<Taps> triangle_taps(int in_size, int out_size) {
  const double scale = double(in_size) / out_size;
  const double widen = std::max(scale, 1.0);
  const double support = widen;  // the triangle's half-width, in source pixels
  std::vector<Taps> taps(out_size);
  for (int i = 0; i < out_size; ++i) {
    const double centre = (i + 0.5) * scale;
    int lo = std::max(static_cast<int>(std::floor(centre - support)), 0);
    int hi = std::min(static_cast<int>(std::ceil(centre + support)), in_size);
    std::vector<double> w;
    double total = 0.0;
    for (int x = lo; x < hi; ++x) {
      double t = std::abs((x + 0.5 - centre) / widen);
      double v = t < 1.0 ? 1.0 - t : 0.0;
      w.push_back(v);
      total += v;
    }
    while (!w.empty() && w.back() == 0.0) w.pop_back();
    int skip = 0;
    while (skip < static_cast<int>(w.size()) && w[skip] == 0.0) ++skip;
    taps[i].first = lo + skip;
    for (std::size_t k = skip; k < w.size(); ++k) taps[i].weights.push_back(float(w[k] / total));
  }
  return taps;
}

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// ---- Difference box -----------------------------------------------------------------

struct Span {
  int first = 0;  // first differing pixel
  int last = 0;   // last differing pixel
};

// First and last differing pixel of a row within [from, to) pixels, or nothing.
std::optional<Span> differing_span(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
  const std::size_t lo = std::size_t(from) * 3, hi = std::size_t(to) * 3;
  if (lo >= hi || std::memcmp(a + lo, b + lo, hi - lo) == 0) return std::nullopt;
  std::size_t f = lo;
  while (a[f] == b[f]) ++f;
  std::size_t l = hi - 1;
  while (a[l] == b[l]) --l;
  return Span{static_cast<int>(f / 3), static_cast<int>(l / 3)};
}

bool rows_equal(const RgbImage& a, const RgbImage& b, int y, int width) {
  return std::memcmp(a.at(0, y), b.at(0, y), std::size_t(width) * 3) == 0;
}

}  // namespace

void gaussian_blur_into(const RgbImage& picture, double sigma, RgbImage& out) {
  out.width = picture.width;
  out.height = picture.height;
  out.pixels.resize(picture.pixels.size());
  if (sigma <= 0 || picture.empty()) {
    std::copy(picture.pixels.begin(), picture.pixels.end(), out.pixels.begin());
    return;
  }
  const auto w = gaussian_weights(sigma);
  const std::size_t n = std::size_t(picture.width) * 3;
  std::vector<std::uint16_t> acc(n);
  std::vector<std::uint8_t> mid(n);
  for (int y = 0; y < picture.height; ++y) {
    blur_column_pass(picture, y, w, acc, mid.data());
    blur_row_pass(mid.data(), picture.width, w, out.at(0, y));
  }
}

RgbImage gaussian_blur(const RgbImage& picture, double sigma) {
  RgbImage out;
  gaussian_blur_into(picture, sigma, out);
  return out;
}

RgbImage reduce_triangle(const RgbImage& picture, int width, int height) {
  if (picture.empty()) throw std::invalid_argument("cannot reduce an empty picture");
  if (width < 1 || height < 1) throw std::invalid_argument("target size must be at least 1x1");
  const auto rows = triangle_taps(picture.height, height);
  const auto cols = triangle_taps(picture.width, width);
  const std::size_t n = std::size_t(picture.width) * 3;
  std::vector<float> acc(n);
  RgbImage out(width, height);
  // Rows first: the inner loop then runs along whole source rows, which vectorises.
  for (int j = 0; j < height; ++j) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::size_t k = 0; k < rows[j].weights.size(); ++k) {
      const std::uint8_t* src = picture.at(0, rows[j].first + static_cast<int>(k));
      const float wk = rows[j].weights[k];
      for (std::size_t i = 0; i < n; ++i) acc[i] += wk * float(src[i]);
    }
    for (int i = 0; i < width; ++i) {
      float sum[3] = {0, 0, 0};
      const float* p = acc.data() + std::size_t(cols[i].first) * 3;
      for (std::size_t k = 0; k < cols[i].weights.size(); ++k)
        for (int c = 0; c < 3; ++c) sum[c] += cols[i].weights[k] * p[k * 3 + c];
      for (int c = 0; c < 3; ++c) out.at(i, j)[c] = to_byte(sum[c]);
    }
  }
  return out;
}

std::optional<PixelBox> difference_bbox(const RgbImage& a, const RgbImage& b,
                                        std::int64_t stop_area) {
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  if (width <= 0 || height <= 0) return std::nullopt;
  int top = 0;
  while (top < height && rows_equal(a, b, top, width)) ++top;
  if (top == height) return std::nullopt;
  int bottom = height - 1;
  while (rows_equal(a, b, bottom, width)) --bottom;
  Span s = *differing_span(a.at(0, top), b.at(0, top), 0, width);
  PixelBox box{s.first, top, s.last + 1, bottom + 1};
  if (auto e = differing_span(a.at(0, bottom), b.at(0, bottom), 0, width)) {
    box.left = std::min(box.left, e->first);
    box.right = std::max(box.right, e->last + 1);
  }
  // Rows in between can only widen the box: look left and right of it, nothing else.
  for (int y = top + 1; y < bottom && box.area() < stop_area; ++y) {
    if (box.left == 0 && box.right == width) break;
    if (auto l = differing_span(a.at(0, y), b.at(0, y), 0, box.left)) box.left = l->first;
    if (auto r = differing_span(a.at(0, y), b.at(0, y), box.right, width)) box.right = r->last + 1;
  }
  return box;
}

}  // namespace clickory::imaging
