#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace clickory::imaging {
namespace {

RgbImage random_picture(int w, int h, unsigned seed) {
  RgbImage img(w, h);
  std::mt19937 rng(seed);
  for (auto& b : img.pixels) b = static_cast<std::uint8_t>(rng());
  return img;
}

RgbImage filled(int w, int h, std::uint8_t v) {
  RgbImage img(w, h);
  std::fill(img.pixels.begin(), img.pixels.end(), v);
  return img;
}

// Straightforward double-precision Gaussian with a generous reach and repeated edges.
double reference_blur(const RgbImage& in, int x, int y, int c, double sigma) {
  const int reach = 6;
  double sum = 0, total = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      double w = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
      int sx = std::clamp(x + dx, 0, in.width - 1), sy = std::clamp(y + dy, 0, in.height - 1);
      sum += w * in.at(sx, sy)[c];
      total += w;
    }
  return sum / total;
}

TEST(GaussianBlur, FollowsTheGaussianOfTheGivenDeviationEverywhereIncludingEdges) {
  // 8-bit weights (0.0013 off per side tap, twice) and a rounding after each pass: under
  // two levels in the worst case.
  for (auto [sigma, tolerance] : {std::pair{0.4, 1.75}, std::pair{1.0, 2.0}}) {
    RgbImage in = random_picture(23, 17, 5);
    RgbImage out = gaussian_blur(in, sigma);
    ASSERT_EQ(out.width, 23);
    ASSERT_EQ(out.height, 17);
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(out.at(x, y)[c], reference_blur(in, x, y, c, sigma), tolerance)
              << "sigma " << sigma << " at " << x << "," << y << "," << c;
  }
}

TEST(GaussianBlur, SpreadsAnImpulseOnlyToItsDirectNeighboursAtDeviationPointFour) {
  RgbImage in(9, 9);
  std::fill_n(in.at(4, 4), 3, 255);
  RgbImage out = gaussian_blur(in, 0.4);
  // 255 * 0.9192^2 and 255 * 0.9192 * 0.0404
  EXPECT_NEAR(out.at(4, 4)[0], 215.5, 1.5);
  EXPECT_NEAR(out.at(3, 4)[1], 9.5, 1.0);
  EXPECT_NEAR(out.at(4, 5)[2], 9.5, 1.0);
  EXPECT_EQ(out.at(3, 3)[0], 0);
  EXPECT_EQ(out.at(2, 4)[0], 0);
}

TEST(GaussianBlur, NoDeviationAndTinyPicturesAreHandled) {
  RgbImage in = random_picture(5, 4, 1);
  EXPECT_EQ(gaussian_blur(in, 0.0).pixels, in.pixels);
  EXPECT_EQ(gaussian_blur(in, -1.0).pixels, in.pixels);
  RgbImage one = random_picture(1, 1, 2);
  EXPECT_EQ(gaussian_blur(one, 0.4).pixels, one.pixels);  // edges repeat the only pixel
  EXPECT_EQ(gaussian_blur(filled(2, 7, 200), 0.4).pixels, filled(2, 7, 200).pixels);
  EXPECT_TRUE(gaussian_blur(RgbImage(), 0.4).empty());
  RgbImage reused = random_picture(40, 40, 3);  // a larger frame's storage
  gaussian_blur_into(in, 0.4, reused);
  EXPECT_EQ(reused.width, 5);
  EXPECT_EQ(reused.height, 4);
  EXPECT_EQ(reused.pixels, gaussian_blur(in, 0.4).pixels);
}

TEST(ReduceTriangle, EveryRowAndColumnOfTheSourceShowsInTheResult) {
  // A plain two-tap bilinear scaling skips the rows between its sample points; the widened
  // triangle must not, wherever the line lies.
  for (int pos : {0, 4, 5, 9, 10, 333, 639}) {
    RgbImage rows(640, 640), cols(640, 640);
    for (int i = 0; i < 640; ++i) {
      std::fill_n(rows.at(i, pos), 3, 255);
      std::fill_n(cols.at(pos, i), 3, 255);
    }
    RgbImage r = reduce_triangle(rows, 64, 64), c = reduce_triangle(cols, 64, 64);
    auto lit = [](const RgbImage& img) {
      return std::count_if(img.pixels.begin(), img.pixels.end(), [](auto v) { return v > 0; });
    };
    EXPECT_GE(lit(r), 64 * 3) << "row " << pos;
    EXPECT_GE(lit(c), 64 * 3) << "column " << pos;
  }
}

// Every result pixel straight from its definition: triangle weights of half-width
// max(1, scale) around the pixel's centre, normalised over the source pixels inside.
double reference_reduce(const RgbImage& in, int w, int h, int x, int y, int c) {
  auto weights = [](int in_size, int out_size, int i) {
    double scale = double(in_size) / out_size, widen = std::max(scale, 1.0);
    double centre = (i + 0.5) * scale, total = 0;
    std::vector<double> ws(in_size);
    for (int s = 0; s < in_size; ++s) {
      ws[s] = std::max(0.0, 1.0 - std::abs(s + 0.5 - centre) / widen);
      total += ws[s];
    }
    for (auto& v : ws) v /= total;
    return ws;
  };
  auto wx = weights(in.width, w, x), wy = weights(in.height, h, y);
  double sum = 0;
  for (int sy = 0; sy < in.height; ++sy)
    if (wy[sy] > 0)
      for (int sx = 0; sx < in.width; ++sx) sum += wy[sy] * wx[sx] * in.at(sx, sy)[c];
  return sum;
}

TEST(ReduceTriangle, MatchesTheTriangleFilterDefinition) {
  for (auto [w, h] :
       {std::pair{1920, 1080}, std::pair{640, 640}, std::pair{200, 3000}, std::pair{70, 65}}) {
    RgbImage in = random_picture(w, h, 9);
    RgbImage ours = reduce_triangle(in, 64, 64);
    ASSERT_EQ(ours.width, 64);
    ASSERT_EQ(ours.height, 64);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{17, 40}, std::pair{63, 0}})
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ours.at(x, y)[c], reference_reduce(in, 64, 64, x, y, c), 0.51)
            << w << "x" << h << " at " << x << "," << y;
  }
}

TEST(ReduceTriangle, KeepsFlatColourAndSameSizeIsACopy) {
  EXPECT_EQ(reduce_triangle(filled(1917, 1033, 77), 64, 64).pixels, filled(64, 64, 77).pixels);
  RgbImage in = random_picture(64, 64, 3);
  EXPECT_EQ(reduce_triangle(in, 64, 64).pixels, in.pixels);
  RgbImage tiny = reduce_triangle(filled(3, 2, 10), 64, 64);  // enlarging works too
  EXPECT_EQ(tiny.pixels, filled(64, 64, 10).pixels);
  EXPECT_THROW(reduce_triangle(RgbImage(), 64, 64), std::invalid_argument);
  EXPECT_THROW(reduce_triangle(in, 0, 64), std::invalid_argument);
}

struct BoxCase {
  const char* name;
  int a_w, a_h, b_w, b_h;
  std::vector<std::pair<int, int>> changed;  // pixels of b that differ from a
  std::optional<PixelBox> expected;
};

TEST(DifferenceBox, CoversEveryChangedPixelOfTheCommonArea) {
  const std::vector<BoxCase> cases = {
      {"identical", 50, 40, 50, 40, {}, std::nullopt},
      {"one pixel", 50, 40, 50, 40, {{7, 9}}, PixelBox{7, 9, 8, 10}},
      {"opposite corners", 50, 40, 50, 40, {{0, 0}, {49, 39}}, PixelBox{0, 0, 50, 40}},
      {"other corners", 50, 40, 50, 40, {{49, 0}, {0, 39}}, PixelBox{0, 0, 50, 40}},
      {"widest row inside",
       50,
       40,
       50,
       40,
       {{20, 5}, {3, 10}, {44, 11}, {21, 30}},
       PixelBox{3, 5, 45, 31}},
      {"one row", 50, 40, 50, 40, {{10, 12}, {30, 12}}, PixelBox{10, 12, 31, 13}},
      {"b larger, change inside", 50, 40, 80, 60, {{49, 39}}, PixelBox{49, 39, 50, 40}},
      {"b larger, change outside", 50, 40, 80, 60, {{60, 10}, {10, 50}}, std::nullopt},
      {"a larger", 80, 60, 50, 40, {{1, 2}}, PixelBox{1, 2, 2, 3}},
  };
  for (const auto& c : cases) {
    RgbImage a = random_picture(c.a_w, c.a_h, 4);
    RgbImage b(c.b_w, c.b_h);
    for (int y = 0; y < c.b_h; ++y)
      for (int x = 0; x < c.b_w; ++x)
        if (x < c.a_w && y < c.a_h) std::copy_n(a.at(x, y), 3, b.at(x, y));
    for (auto [x, y] : c.changed) b.at(x, y)[1] ^= 0x01;
    EXPECT_EQ(difference_bbox(a, b), c.expected) << c.name;
    EXPECT_EQ(difference_bbox(b, a), c.expected) << c.name << " (swapped)";
  }
}

TEST(DifferenceBox, StopsOnceTheBoxIsLargeEnoughButNeverReportsLess) {
  RgbImage a = random_picture(100, 100, 8), b = a;
  b.at(0, 0)[0] ^= 1;
  b.at(99, 99)[0] ^= 1;
  b.at(50, 50)[2] ^= 1;
  auto box = difference_bbox(a, b, 10);
  ASSERT_TRUE(box);
  EXPECT_GE(box->area(), 10);
  EXPECT_EQ(difference_bbox(a, b), (PixelBox{0, 0, 100, 100}));
}

}  // namespace
}  // namespace clickory::imaging
