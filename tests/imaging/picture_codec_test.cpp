// The picture codec's contract, one table for every implementation: libvips on Linux, the
// Windows Imaging Component under Wine. The fixtures are 8 x 6 pictures of one pattern in
// each format (fixtures/make_fixtures.py wrote them with Pillow).
#include "imaging/picture_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imaging/png_file.h"
#include "support/temp_dir.h"

namespace clickory::imaging {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

Rgb pattern(int x, int y) { return {30 * x, 40 * y, 255 - 15 * x}; }

// Pillow's grey: ITU-R 601-2 luma.
Rgb grey(int x, int y) {
  Rgb c = pattern(x, y);
  int l = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
  return {l, l, l};
}

// The pattern with alpha 36x laid over white.
Rgb over_white(int x, int y) {
  Rgb c = pattern(x, y);
  int a = 36 * x;
  auto lay = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
  return {lay(c.r), lay(c.g), lay(c.b)};
}

fs::path fixture(const std::string& name) {
  const char* source = std::getenv("CLICKORY_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests" / "imaging" / "fixtures" / name;
}

// The largest difference of any channel of any pixel from `expected`.
int worst_difference(const RgbImage& picture, const std::function<Rgb(int, int)>& expected) {
  int worst = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      Rgb e = expected(x, y);
      worst = std::max({worst, std::abs(p[0] - e.r), std::abs(p[1] - e.g), std::abs(p[2] - e.b)});
    }
  return worst;
}

// Deterministic noise: every byte value, no runs for a codec to lean on.
RgbImage noise(int width, int height) {
  RgbImage picture(width, height);
  std::uint32_t n = 12345;
  for (auto& byte : picture.pixels)
    byte = static_cast<std::uint8_t>((n = n * 1103515245u + 12345u) >> 16);
  return picture;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string what_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const ImageError& e) {
    return e.what();
  }
  return "(no ImageError)";
}

TEST(PictureCodecRead, EveryFormatGivesThePatternInRgb) {
  struct Case {
    const char* file;
    std::function<Rgb(int, int)> expected;
    int tolerance;
  };
  const Case cases[] = {
      {"rgb.png", pattern, 0}, {"rgb.bmp", pattern, 0},     {"rgb.tif", pattern, 0},
      {"rgb.gif", pattern, 0}, {"rgb.jpg", pattern, 4},  // Pillow reads it back within 3
      {"gray.png", grey, 1},   {"rgba.png", over_white, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RgbImage picture = read_rgb(fixture(c.file));
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 6);
    EXPECT_LE(worst_difference(picture, c.expected), c.tolerance);
    PictureSize size = read_picture_size(fixture(c.file));
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 6);
  }
}

TEST(PictureCodecRead, WebpIsReadWhereADecoderExistsAndOtherwiseUnidentified) {
  fs::path webp = fixture("rgb.webp");
  if (webp_readable()) {
    EXPECT_EQ(worst_difference(read_rgb(webp), pattern), 0);
  } else {
    EXPECT_EQ(what_of([&] {
                read_rgb(webp);
              }).rfind("cannot identify image file '" + display_path(webp) + "'", 0),
              0u);
  }
}

TEST(PictureCodecRead, FilesThatAreNoPictureAreNamedInTheError) {
  testing::TempDir dir;
  write_bytes(dir / "empty.png", "");
  write_bytes(dir / "text.png", "not a picture at all");
  fs::create_directory(dir / "folder.png");
  const std::pair<const char*, fs::path> cases[] = {
      {"empty", dir / "empty.png"},      {"text", dir / "text.png"},
      {"missing", dir / "missing.png"},  {"folder", dir / "folder.png"},
      {"cut short", fixture("cut.png")},
  };
  for (const auto& [name, path] : cases) {
    std::string expected = "cannot identify image file '" + display_path(path) + "'";
    EXPECT_EQ(what_of([&] { read_rgb(path); }).rfind(expected, 0), 0u)
        << name << ": " << what_of([&] { read_rgb(path); });
  }
  for (const auto& [name, path] : cases) {
    if (std::string(name) == "cut short") continue;  // its header is whole
    EXPECT_EQ(what_of([&] { read_picture_size(path); }).rfind("cannot identify image file '", 0),
              0u)
        << name;
  }
}

// The file holds a header and nothing to decode: only a refusal from the header names the size.
TEST(PictureCodecRead, HeaderAboveTheLimitIsRefusedWithoutDecoding) {
  fs::path huge = fixture("huge_header.png");
  EXPECT_EQ(what_of([&] { read_rgb(huge); }),
            "the picture is too large (30000 x 30000 pixels; at most 100 million are read)");
  PictureSize size = read_picture_size(huge);
  EXPECT_EQ(size.width, 30000);
  EXPECT_EQ(size.height, 30000);
  EXPECT_TRUE(exceeds_picture_limit(size));
  EXPECT_FALSE(exceeds_picture_limit({10000, 10000}));
}

TEST(PictureCodecPng, RoundTripIsExact) {
  testing::TempDir dir;
  for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{200, 130}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    RgbImage picture = noise(w, h);
    std::string png = encode_png(picture);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    write_bytes(dir / "encoded.png", png);
    EXPECT_EQ(read_rgb(dir / "encoded.png").pixels, picture.pixels);
    write_png(picture, dir / "written.png");
    RgbImage back = read_rgb(dir / "written.png");
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.pixels, picture.pixels);
  }
}

// The payload of the first chunk of `kind` in a PNG file, read chunk by chunk; empty when
// there is none.
std::string png_chunk(const std::string& png, const std::string& kind) {
  auto be32 = [&](std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(png[at])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(png[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(png[at + 2])} << 8 |
           static_cast<std::uint8_t>(png[at + 3]);
  };
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(at);
    if (png.compare(at + 4, 4, kind) == 0) return png.substr(at + 8, length);
    at += 12 + std::size_t{length};
  }
  return {};
}

// Programs that honour the resolution (word processors, image editors) show the shot at its
// size on a screen, and Qt paints text at its written size into it.
TEST(PictureCodecPng, DeclaresTheScreensResolution) {
  testing::TempDir dir;
  write_png(noise(40, 30), dir / "shot.png");
  std::ifstream in(dir / "shot.png", std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // 3780 pixels per metre (96 dpi) on both axes, the unit being the metre
  EXPECT_EQ(png_chunk(png, "pHYs"), std::string("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9));
}

// libpng refuses rows of more than a million pixels unless told otherwise, which libvips
// does. Wine's PNG decoder keeps that limit, so the header alone is read back here.
TEST(PictureCodecPng, RowsOfMoreThanAMillionPixelsAreWritten) {
  testing::TempDir dir;
  write_png(noise(1'000'001, 2), dir / "wide.png");
  PictureSize size = read_picture_size(dir / "wide.png");
  EXPECT_EQ(size.width, 1'000'001);
  EXPECT_EQ(size.height, 2);
}

TEST(PictureCodecPng, NonAsciiPathIsWrittenAndReadBack) {
  testing::TempDir dir;
  fs::path path = dir.path() / fs::path(u8"Schirmbild äöü 画面 №1.png");
  RgbImage picture = noise(9, 7);
  write_png(picture, path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(read_rgb(path).pixels, picture.pixels);
  EXPECT_EQ(read_picture_size(path).width, 9);
  fs::path missing = dir.path() / fs::path(u8"fehlt 画面.png");
  std::string expected = "cannot identify image file '" + display_path(missing) + "'";
  EXPECT_EQ(what_of([&] { read_rgb(missing); }).rfind(expected, 0), 0u)
      << what_of([&] { read_rgb(missing); });
  EXPECT_TRUE(expected.ends_with("fehlt \xE7\x94\xBB\xE9\x9D\xA2.png'")) << "UTF-8 in the message";
}

// Pictures an encoder must not read pixels of: refused with ImageError, and no file is left.
TEST(PictureCodecPng, PicturesThatCannotBeEncodedAreRefusedAndNothingIsWritten) {
  testing::TempDir dir;
  auto sized = [](int width, int height, std::size_t bytes) {
    RgbImage picture;
    picture.width = width, picture.height = height;
    picture.pixels.resize(bytes);
    return picture;
  };
  const std::pair<const char*, RgbImage> cases[] = {
      {"no size", RgbImage()},
      {"no width", sized(0, 5, 0)},
      {"no height", sized(5, 0, 0)},
      {"negative width", sized(-2, 3, 0)},
      {"pixels short of the size", sized(4, 4, 4 * 4 * 3 - 1)},
  };
  for (const auto& [name, picture] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(encode_png(picture), ImageError);
    EXPECT_THROW(write_png(picture, dir / "refused.png"), ImageError);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// Each thread brings up the codec for itself (COM on Windows); none waits for another.
TEST(PictureCodecThreads, ThreadsReadAndWriteSideBySide) {
  testing::TempDir dir;
  std::vector<std::string> failures(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      try {
        RgbImage picture = noise(20 + t, 10);
        fs::path path = dir / ("thread" + std::to_string(t) + ".png");
        write_png(picture, path);
        if (read_rgb(path).pixels != picture.pixels) failures[t] = "pixels differ";
        if (resize_rgb(picture, 5, 5).width != 5) failures[t] = "resize";
      } catch (const std::exception& e) {
        failures[t] = e.what();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<std::string>(4));
}

// A gradient: whatever the filter, each output pixel is close to the source around its centre.
TEST(PictureCodecResize, GivesTheAskedSizeAndPlausiblePixels) {
  RgbImage ramp(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = ramp.at(x, y);
      p[0] = static_cast<std::uint8_t>(3 * x), p[1] = static_cast<std::uint8_t>(4 * y), p[2] = 200;
    }
  for (auto [w, h] :
       {std::pair{16, 12}, std::pair{21, 17}, std::pair{100, 30}, std::pair{64, 48}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    RgbImage scaled = resize_rgb(ramp, w, h);
    ASSERT_EQ(scaled.width, w);
    ASSERT_EQ(scaled.height, h);
    ASSERT_EQ(scaled.pixels.size(), static_cast<size_t>(w) * h * 3);
    auto expected = [&](int x, int y) {
      double sx = (x + 0.5) * 64 / w - 0.5, sy = (y + 0.5) * 48 / h - 0.5;
      return Rgb{static_cast<int>(3 * std::clamp(sx, 0.0, 63.0)),
                 static_cast<int>(4 * std::clamp(sy, 0.0, 47.0)), 200};
    };
    // Within a source pixel and a half of the centre.
    EXPECT_LE(worst_difference(scaled, expected), 6 + 4 * 48 / h);
  }
}

TEST(PictureCodecResize, NoSizeIsRefused) {
  EXPECT_THROW(resize_rgb(RgbImage(4, 4), 0, 3), ImageError);
  EXPECT_THROW(resize_rgb(RgbImage(4, 4), 3, -1), ImageError);
  EXPECT_THROW(resize_rgb(RgbImage(), 3, 3), ImageError);
}

}  // namespace
}  // namespace clickory::imaging
