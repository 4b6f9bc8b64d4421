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

// The mean of every pixel's surroundings, a square of 2 * radius + 1 pixels cut by the edges.
GrayImage local_means(const GrayImage& image, int radius) {
  const std::vector<std::uint32_t> sums = integral_of(image);
  const int w = image.width + 1;
  const auto sum_at = [&](int x, int y) { return sums[static_cast<std::size_t>(y) * w + x]; };
  GrayImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    const int y0 = std::max(0, y - radius), y1 = std::min(image.height, y + radius + 1);
    for (int x = 0; x < image.width; ++x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(image.width, x + radius + 1);
      const std::uint32_t total = sum_at(x1, y1) - sum_at(x0, y1) - sum_at(x1, y0) + sum_at(x0, y0);
      out.at(x, y) =
          static_cast<std::uint8_t>(total / static_cast<std::uint32_t>((x1 - x0) * (y1 - y0)));
    }
  }
  return out;
}

GrayImage inverted_where(const GrayImage& image, const GrayImage& invert) {
  GrayImage out = image;
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    if (invert.pixels[i] > 128) out.pixels[i] = static_cast<std::uint8_t>(255 - out.pixels[i]);
  return out;
}

// Levels a pixel must differ from its surroundings' mean by to count as lighter or darker.
constexpr int POLARITY_MARGIN = 8;
// How far from even (128) the mean vote must be to decide.
constexpr int CLEAR_VOTE = 24;
// How steeply a pixel's difference from its near surroundings turns into darkness: text that
// differs by a quarter of the range comes out black.
constexpr int TEXT_CONTRAST_GAIN = 4;
// How far from a change of ground nothing counts as text.
constexpr int GROUND_EDGE_RADIUS = 3;

}  // namespace

GrayImage dark_on_light_by_level(const GrayImage& image, int radius) {
  GrayImage dark = local_means(image, radius);
  for (std::uint8_t& mean : dark.pixels) mean = mean < 128 ? 255 : 0;
  return inverted_where(image, dark);
}

namespace {

// 255 where the ground around a pixel is darker than what stands on it. Each pixel votes:
// darker than its surroundings (255), lighter (0), neither (128); where the darker ones are
// clearly the majority the ground is dark and the text on it light; where the vote is even
// (plain ground, far from text) the ground's own level decides.
GrayImage dark_ground(const GrayImage& image, const GrayImage& means, int radius) {
  GrayImage votes(image.width, image.height);
  for (std::size_t i = 0; i < votes.pixels.size(); ++i) {
    const int difference = image.pixels[i] - means.pixels[i];
    votes.pixels[i] = difference < -POLARITY_MARGIN ? 255 : difference > POLARITY_MARGIN ? 0 : 128;
  }
  GrayImage dark = local_means(votes, radius);
  for (std::size_t i = 0; i < dark.pixels.size(); ++i) {
    const int vote = dark.pixels[i] - 128;
    const bool ground_dark = vote > CLEAR_VOTE || (vote >= -CLEAR_VOTE && means.pixels[i] < 128);
    dark.pixels[i] = ground_dark ? 255 : 0;
  }
  return dark;
}

}  // namespace

GrayImage dark_on_light(const GrayImage& image, int radius) {
  return inverted_where(image, dark_ground(image, local_means(image, radius), radius));
}

GrayImage text_on_white(const GrayImage& image, int ground_radius, int text_radius) {
  const GrayImage dark = dark_ground(image, local_means(image, ground_radius), ground_radius);
  const GrayImage near = local_means(image, text_radius);
  // Along the edge of a dark area (a button, a panel) the ground changes within a letter's
  // reach: what lies there is the edge itself, not text, and is left white.
  const GrayImage edges = local_means(dark, GROUND_EDGE_RADIUS);
  GrayImage out(image.width, image.height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    if (edges.pixels[i] > 4 && edges.pixels[i] < 251) {
      out.pixels[i] = 255;
      continue;
    }
    const int towards_text = near.pixels[i] - image.pixels[i];
    const int d = dark.pixels[i] ? -towards_text : towards_text;
    out.pixels[i] = static_cast<std::uint8_t>(std::clamp(255 - TEXT_CONTRAST_GAIN * d, 0, 255));
  }
  return out;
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
