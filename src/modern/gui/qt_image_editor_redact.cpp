#include "modern/gui/qt_image_editor_redact.h"

#include <QPainter>
#include <algorithm>

namespace clickory::modern {

namespace {

// How far a block's colour strays from its mean in each channel.
constexpr int PIXELATE_SPREAD = 24;

// A well-mixed 32-bit value for block (column, row) of a shape (the finaliser of MurmurHash3).
std::uint32_t block_noise(std::uint32_t seed, int column, int row) {
  std::uint32_t h = seed ^ (static_cast<std::uint32_t>(column) * 0x9E3779B1u) ^
                    (static_cast<std::uint32_t>(row) * 0x85EBCA77u);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// The edges of the blocks along one side: PIXEL_BLOCK apart, the rest joined to the last
// block so that no block is narrower (unless the whole side is).
int block_count(int length) { return std::max(1, length / PIXEL_BLOCK); }
int block_start(int origin, int length, int index) {
  return index == block_count(length) ? origin + length : origin + index * PIXEL_BLOCK;
}

struct Block {
  int left, top, right, bottom;  // right and bottom exclusive
};

QRgb block_mean(const QImage& image, const Block& b) {
  std::uint64_t red = 0, green = 0, blue = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = b.left; x < b.right; ++x) {
      red += qRed(line[x]);
      green += qGreen(line[x]);
      blue += qBlue(line[x]);
    }
  }
  const std::uint64_t n = std::uint64_t(b.right - b.left) * std::uint64_t(b.bottom - b.top);
  return qRgb(int(red / n), int(green / n), int(blue / n));
}

int offset_channel(int mean, std::uint32_t noise) {
  const int offset = int(noise % (2 * PIXELATE_SPREAD + 1)) - PIXELATE_SPREAD;
  return std::clamp(mean + offset, 0, 255);
}

QRgb offset_colour(QRgb mean, std::uint32_t noise) {
  return qRgb(offset_channel(qRed(mean), noise), offset_channel(qGreen(mean), noise >> 8),
              offset_channel(qBlue(mean), noise >> 16));
}

bool block_holds(const QImage& image, const Block& b, QRgb colour) {
  for (int y = b.top; y < b.bottom; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = b.left; x < b.right; ++x)
      if ((line[x] | 0xFF000000u) == colour) return true;
  }
  return false;
}

void fill_block(QImage& image, const Block& b, QRgb colour) {
  for (int y = b.top; y < b.bottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + b.left, line + b.right, colour);
  }
}

// A block holds at most a thousand colours among the many its offsets reach, so another
// draw soon finds one that no pixel of it had. The block is in the cache by then.
void pixelate_block(QImage& image, const Block& b, std::uint32_t noise) {
  const QRgb mean = block_mean(image, b);
  QRgb colour = offset_colour(mean, noise);
  for (int step = 1; step < 4096 && block_holds(image, b, colour); ++step)
    colour = offset_colour(mean, block_noise(noise, step, 1));
  fill_block(image, b, colour);
}

}  // namespace

void paint_redaction(QPainter& painter, const QRect& area, const QColor& color) {
  QColor opaque = color;
  opaque.setAlpha(255);
  painter.fillRect(area, opaque);
}

void pixelate(QImage& image, const QRect& area, std::uint32_t seed) {
  const QRect r = area.normalized() & image.rect();
  if (r.isEmpty() || image.depth() != 32) return;
  const int columns = block_count(r.width()), rows = block_count(r.height());
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Block b{block_start(r.left(), r.width(), column), block_start(r.top(), r.height(), row),
                    block_start(r.left(), r.width(), column + 1),
                    block_start(r.top(), r.height(), row + 1)};
      pixelate_block(image, b, block_noise(seed, column, row));
    }
  }
}

}  // namespace clickory::modern
