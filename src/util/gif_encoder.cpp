#include "util/gif_encoder.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include <libimagequant.h>

namespace clickory::util {
namespace {

std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

using Histogram = std::unordered_map<std::uint32_t, std::uint32_t>;

std::uint32_t colour_at(const RgbImage& image, size_t pixel) {
  const std::uint8_t* p = image.pixels.data() + pixel * 3;
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

// Colour counts; screenshots hold few distinct colours in long runs.
Histogram histogram(const RgbImage& image) {
  Histogram counts;
  size_t pixels = static_cast<size_t>(image.width) * image.height;
  std::uint32_t last = 0xFFFFFFFF;
  std::uint32_t* last_count = nullptr;
  for (size_t i = 0; i < pixels; ++i) {
    std::uint32_t colour = colour_at(image, i);
    if (colour != last) {
      last = colour;
      last_count = &counts[colour];
    }
    ++*last_count;
  }
  return counts;
}

void append_colour(std::vector<std::uint8_t>& palette, std::uint32_t colour) {
  palette.insert(palette.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour)});
}

// A palette for more than 256 colours, chosen by libimagequant from the colour counts.
std::vector<std::uint8_t> quantised_palette(const Histogram& counts) {
  std::vector<liq_histogram_entry> entries;
  entries.reserve(counts.size());
  for (auto [colour, count] : counts)
    entries.push_back({{static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                        static_cast<unsigned char>(colour), 255},
                       count});
  liq_attr* attr = liq_attr_create();
  liq_set_speed(attr, 3);
  liq_histogram* hist = liq_histogram_create(attr);
  liq_result* result = nullptr;
  bool ok = liq_histogram_add_colors(hist, attr, entries.data(), static_cast<int>(entries.size()), 0) == LIQ_OK &&
            liq_histogram_quantize(hist, attr, &result) == LIQ_OK;
  std::vector<std::uint8_t> palette;
  if (ok) {
    const liq_palette* p = liq_get_palette(result);
    for (unsigned i = 0; i < p->count; ++i)
      palette.insert(palette.end(), {p->entries[i].r, p->entries[i].g, p->entries[i].b});
    liq_result_destroy(result);
  }
  liq_histogram_destroy(hist);
  liq_attr_destroy(attr);
  if (!ok) throw std::runtime_error("cannot reduce the frame to 256 colours");
  return palette;
}

// Screenshots tend to have a few hundred colours with a handful of rare ones (edges of
// anti-aliased text): keeping the 256 most frequent exactly loses less than any clustering.
constexpr size_t kPopularityLimit = 1024;

std::vector<std::uint8_t> most_frequent_colours(const Histogram& counts) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_count;
  for (auto [colour, count] : counts) by_count.emplace_back(count, colour);
  std::partial_sort(by_count.begin(), by_count.begin() + 256, by_count.end(), std::greater<>());
  std::vector<std::uint8_t> palette;
  for (size_t i = 0; i < 256; ++i) append_colour(palette, by_count[i].second);
  return palette;
}

std::uint8_t nearest(const std::vector<std::uint8_t>& palette, std::uint32_t colour) {
  int r = colour >> 16, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int best = 0, best_distance = 1 << 30;
  for (size_t i = 0; i < palette.size() / 3; ++i) {
    int dr = r - palette[i * 3], dg = g - palette[i * 3 + 1], db = b - palette[i * 3 + 2];
    int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best_distance = distance, best = static_cast<int>(i);
  }
  return static_cast<std::uint8_t>(best);
}

// Every distinct colour gets its palette index once: its own entry when the palette holds
// every colour, otherwise the nearest entry.
std::unordered_map<std::uint32_t, std::uint8_t> index_table(const Histogram& counts,
                                                           std::vector<std::uint8_t>& palette) {
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  index_of.reserve(counts.size());
  if (counts.size() <= 256) {
    for (auto [colour, count] : counts) {
      index_of[colour] = static_cast<std::uint8_t>(palette.size() / 3);
      append_colour(palette, colour);
    }
    return index_of;
  }
  palette = counts.size() <= kPopularityLimit ? most_frequent_colours(counts) : quantised_palette(counts);
  for (auto [colour, count] : counts) index_of[colour] = nearest(palette, colour);
  return index_of;
}

// Packs codes of growing width into GIF's 255-byte sub-blocks.
class CodeWriter {
 public:
  void write(int code, int width) {
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_ += static_cast<char>(bits_ & 0xFF);
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  std::string finish() {
    if (count_ > 0) bytes_ += static_cast<char>(bits_ & 0xFF);
    std::string blocks;
    for (size_t at = 0; at < bytes_.size(); at += 255) {
      size_t n = std::min<size_t>(255, bytes_.size() - at);
      blocks += static_cast<char>(n);
      blocks.append(bytes_, at, n);
    }
    return blocks + '\0';
  }

 private:
  std::uint32_t bits_ = 0;
  int count_ = 0;
  std::string bytes_;
};

int palette_bits(size_t entries) {
  int bits = 1;
  while ((1u << bits) < entries) ++bits;
  return bits;
}

}  // namespace

IndexedFrame to_palette(const RgbImage& image) {
  IndexedFrame frame;
  auto index_of = index_table(histogram(image), frame.palette);
  size_t pixels = static_cast<size_t>(image.width) * image.height;
  frame.indices.resize(pixels);
  std::uint32_t last = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (size_t i = 0; i < pixels; ++i) {
    std::uint32_t colour = colour_at(image, i);
    if (colour != last) last = colour, last_index = index_of[colour];
    frame.indices[i] = last_index;
  }
  return frame;
}

std::string lzw_compress(const std::vector<std::uint8_t>& indices) {
  constexpr int kClear = 256, kEnd = 257, kMaxCode = 4096;
  // next[code * 256 + byte]: the code of that string extended by the byte, 0 when unknown.
  std::vector<std::uint16_t> next(kMaxCode * 256, 0);
  std::vector<std::uint32_t> used;
  CodeWriter out;
  int width = 9, next_code = 258;
  out.write(kClear, width);
  if (indices.empty()) {
    out.write(kEnd, width);
    return out.finish();
  }
  int current = indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    std::uint32_t slot = static_cast<std::uint32_t>(current) * 256 + indices[i];
    if (next[slot]) {
      current = next[slot];
      continue;
    }
    out.write(current, width);
    if (next_code < kMaxCode) {
      next[slot] = static_cast<std::uint16_t>(next_code);
      used.push_back(slot);
      if (next_code++ == (1 << width) && width < 12) ++width;
    } else {
      out.write(kClear, width);
      for (std::uint32_t s : used) next[s] = 0;
      used.clear();
      width = 9;
      next_code = 258;
    }
    current = indices[i];
  }
  out.write(current, width);
  if (next_code == (1 << width) && width < 12) ++width;  // the reader widens after this code too
  out.write(kEnd, width);
  return out.finish();
}

GifEncoder::GifEncoder(const std::filesystem::path& path, int width, int height)
    : out_(path), width_(width), height_(height) {
  put("GIF89a" + le16(width) + le16(height) + std::string("\x00\x00\x00", 3));
  put(std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));  // loop count 0: for ever
}

void GifEncoder::add_frame(const RgbImage& image, int delay_cs) {
  IndexedFrame frame = to_palette(image);
  size_t entries = frame.palette.size() / 3;
  int bits = palette_bits(entries);
  frame.palette.resize((size_t{1} << bits) * 3, 0);
  put(std::string("\x21\xF9\x04\x00", 4) + le16(delay_cs) + std::string("\x00\x00", 2));
  put("\x2C" + le16(0) + le16(0) + le16(width_) + le16(height_) + static_cast<char>(0x80 | (bits - 1)));
  put(std::string(frame.palette.begin(), frame.palette.end()));
  put(std::string(1, '\x08') + lzw_compress(frame.indices));
}

void GifEncoder::finish() {
  put(";");
  out_.commit();
}

void GifEncoder::put(const std::string& bytes) { out_.write(bytes.data(), bytes.size()); }

}  // namespace clickory::util
