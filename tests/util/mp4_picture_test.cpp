// The MP4 module's picture reading on PNGs written by libpng, which we did not write: every
// row filter and both colour types that screenshots have through the fast reader, the other
// kinds through the system's reader, damaged files refused by both.
#include "util/mp4_picture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace clickory {
namespace {

namespace fs = std::filesystem;

struct PngKind {
  const char* label;
  int colour_type;  // PNG_COLOR_TYPE_*
  int depth;
  int filters;  // PNG_FILTER_* or PNG_ALL_FILTERS
  bool interlaced;
};

constexpr int kWidth = 37;  // odd, and not a multiple of any SIMD width
constexpr int kHeight = 23;

int channels_of(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// A value for every sample: smooth runs, edges like text's and, in every third column,
// noise, so that each filter meets every case of its arithmetic, ties included.
std::uint8_t sample(int x, int y, int channel) {
  if (x % 3 == 2) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^
                      std::uint32_t(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995;
    return static_cast<std::uint8_t>(h >> 15);
  }
  const int edge = ((x / 3 + y / 2) % 4 == 0) ? 180 : 0;
  return static_cast<std::uint8_t>(x * 7 + y * 13 + channel * 61 + edge);
}

// The samples of a `kind` picture, rows top first; 16-bit samples big-endian, a palette
// picture's samples its indices.
std::vector<std::uint8_t> samples_of(const PngKind& kind) {
  const int channels = channels_of(kind.colour_type);
  const int bytes = kind.depth / 8;
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < channels; ++c)
        for (int b = 0; b < bytes; ++b) samples.push_back(sample(x, y, c + b));
  return samples;
}

// The RGB pixels a reader must give for `kind`: alpha dropped, grey spread to three channels,
// palette entries looked up (entry i is i, 255 - i, i / 2).
std::vector<std::uint8_t> expected_rgb(const PngKind& kind) {
  const std::vector<std::uint8_t> samples = samples_of(kind);
  const int channels = channels_of(kind.colour_type);
  std::vector<std::uint8_t> rgb;
  for (std::size_t p = 0; p < samples.size() / channels; ++p) {
    const std::uint8_t* s = &samples[p * channels];
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE)
      rgb.insert(rgb.end(), {s[0], std::uint8_t(255 - s[0]), std::uint8_t(s[0] / 2)});
    else if (channels == 1)
      rgb.insert(rgb.end(), {s[0], s[0], s[0]});
    else
      rgb.insert(rgb.end(), s, s + 3);
  }
  return rgb;
}

void write_png(const fs::path& path, const PngKind& kind) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> samples = samples_of(kind);
  std::vector<png_bytep> rows;
  const std::size_t stride = samples.size() / kHeight;
  for (int y = 0; y < kHeight; ++y) rows.push_back(&samples[y * stride]);
  std::vector<png_color> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, kind.depth, kind.colour_type,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 256);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filters);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  } else {
    ADD_FAILURE() << "libpng could not write " << kind.label;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class Mp4PictureTest : public ::testing::Test {
 protected:
  fs::path png(const PngKind& kind) {
    fs::path path = dir_.path() / (std::string(kind.label) + ".png");
    write_png(path, kind);
    return path;
  }

  testing::TempDir dir_;
};

const PngKind kScreenshotKinds[] = {
    {"rgb unfiltered", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_NONE, false},
    {"rgb sub", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_SUB, false},
    {"rgb up", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_UP, false},
    {"rgb average", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_AVG, false},
    {"rgb paeth", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_PAETH, false},
    {"rgb mixed filters", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, false},
    {"rgba sub", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_SUB, false},
    {"rgba average", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_AVG, false},
    {"rgba paeth", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_PAETH, false},
    {"rgba mixed filters", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_ALL_FILTERS, false},
};

TEST_F(Mp4PictureTest, ScreenshotPngsReadExactlyByTheFastReader) {
  mp4::RgbPicture picture;  // one for all kinds, RGB and RGBA in turn, as frames reuse it
  for (const PngKind& kind : kScreenshotKinds) {
    SCOPED_TRACE(kind.label);
    const fs::path path = png(kind);
    ASSERT_TRUE(mp4::read_plain_png(path.string().c_str(), picture));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_EQ(picture.pixels, expected_rgb(kind));
  }
}

TEST_F(Mp4PictureTest, OtherPngsAreLeftToTheSystemReader) {
  const PngKind kinds[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 8, PNG_ALL_FILTERS, false},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_FILTER_NONE, false},
      {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, true},
      {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_ALL_FILTERS, false},
  };
  mp4::RgbPicture picture;
  for (const PngKind& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const fs::path path = png(kind);
    EXPECT_FALSE(mp4::read_plain_png(path.string().c_str(), picture));
    ASSERT_TRUE(mp4::read_rgb_picture(path.string().c_str(), picture));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    if (kind.depth == 8) {
      EXPECT_EQ(picture.pixels, expected_rgb(kind));
    }
  }
}

TEST_F(Mp4PictureTest, DamagedPngsAreRefused) {
  const std::string good = bytes_of(png({"good", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, false}));
  const std::size_t data = good.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    return bytes;
  };
  // The IHDR's size changed, its checksum mended.
  auto with_size = [&](std::uint32_t width, std::uint32_t height) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const auto* ihdr = reinterpret_cast<const Bytef*>(bytes.data() + 12);
    const uLong crc = crc32(0, ihdr, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
  };
  struct Damaged {
    const char* label;
    std::string bytes;
  };
  const Damaged damaged[] = {
      {"cut in the image data", good.substr(0, data + 40)},
      {"image data checksum wrong", flipped(good.size() - 13)},
      {"compressed bytes changed, checksum mended",
       [&] {
         std::string bytes = flipped(data + 30);
         const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + data);
         const std::uint32_t length = std::uint32_t(std::uint8_t(bytes[data - 4])) << 24 |
                                      std::uint32_t(std::uint8_t(bytes[data - 3])) << 16 |
                                      std::uint32_t(std::uint8_t(bytes[data - 2])) << 8 |
                                      std::uint8_t(bytes[data - 1]);
         const uLong crc = crc32(0, chunk, length + 4);
         for (int i = 0; i < 4; ++i)
           bytes[data + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
         return bytes;
       }()},
      {"wider than its data", with_size(kWidth + 1, kHeight)},
      {"narrower than its data", with_size(kWidth - 1, kHeight)},
      {"only the signature", good.substr(0, 8)},
  };
  mp4::RgbPicture picture;
  const fs::path path = dir_.path() / "damaged.png";
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.label);
    put(path, d.bytes);
    EXPECT_FALSE(mp4::read_plain_png(path.string().c_str(), picture));
    EXPECT_FALSE(mp4::read_rgb_picture(path.string().c_str(), picture));
  }
  // A size that no deflate stream of this length could fill is not even allocated.
  mp4::RgbPicture fresh;
  put(path, with_size(30000, 30000));
  EXPECT_FALSE(mp4::read_plain_png(path.string().c_str(), fresh));
  EXPECT_LT(fresh.pixels.capacity(), std::size_t{1} << 20);
  // All the pixels but no end chunk: the fast reader leaves it to the system's reader, which
  // takes it, as before.
  put(path, good.substr(0, good.size() - 12));
  EXPECT_FALSE(mp4::read_plain_png(path.string().c_str(), picture));
  ASSERT_TRUE(mp4::read_rgb_picture(path.string().c_str(), picture));
  EXPECT_EQ(picture.pixels, expected_rgb({"", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, false}));
}

}  // namespace
}  // namespace clickory
