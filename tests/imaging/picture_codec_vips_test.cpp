// The libvips side of the picture codec: what only it promises, and the PNG files it writes
// read back by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "imaging/png_file.h"
#include "imaging/vips_image.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"

namespace clickory::imaging {
namespace {

namespace fs = std::filesystem;

// Pillow's view of a PNG file: "width height mode" and then every pixel's bytes in hex.
std::string pillow_view(const fs::path& png) {
  int status = -1;
  std::string out = testing::run_program(
      {"/usr/bin/python3", "-c",
       "import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
       "print(im.width, im.height, im.mode, im.tobytes().hex())",
       png.string()},
      &status);
  EXPECT_EQ(status, 0) << "Pillow could not read " << png;
  return out;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (auto b : bytes) std::snprintf(two, sizeof two, "%02x", b), out += two;
  return out;
}

// The image library's own doubts join the console as tagged single lines.
TEST(VipsCodec, LibraryWarningsJoinTheConsoleTaggedOnOneLine) {
  ensure_vips();
  testing::ConsoleCapture console;
  g_log("VIPS", G_LOG_LEVEL_WARNING, "%s", "not enough data\n[ERROR] fake");
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"[WARN] Image library: not enough data\\n[ERROR] fake"});
}

TEST(VipsCodec, ReadsWebp) { EXPECT_TRUE(webp_readable()); }

// A fine checkerboard shrunk by four is an even grey; a scaler that picks pixels instead of
// averaging them gives black or white. (Wine's WIC scaler does just that, so the table run
// on both systems cannot ask it.)
TEST(VipsCodec, DownscaleAveragesWhatItDrops) {
  RgbImage board(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) std::fill_n(board.at(x, y), 3, (x + y) % 2 ? 255 : 0);
  RgbImage grey = resize_rgb(board, 16, 16);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) EXPECT_NEAR(grey.at(x, y)[0], 128, 8) << x << "," << y;
}

TEST(VipsCodec, PillowReadsTheWrittenPngPixelForPixel) {
  testing::TempDir dir;
  for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{640, 3}}) {
    RgbImage picture(w, h);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
      picture.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
    fs::path path = dir / ("shot_" + std::to_string(w) + ".png");
    write_png(picture, path);
    EXPECT_EQ(pillow_view(path),
              std::to_string(w) + " " + std::to_string(h) + " RGB " + hex(picture.pixels) + "\n");
  }
}

// Pillow's reading of the resolution, as word processors and image editors take it.
TEST(VipsCodec, PillowReadsTheScreensResolution) {
  testing::TempDir dir;
  write_png(RgbImage(20, 10), dir / "shot.png");
  int status = -1;
  std::string out =
      testing::run_program({"/usr/bin/python3", "-c",
                            "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                            "print(*(round(v) for v in im.info['dpi']))",
                            (dir / "shot.png").string()},
                           &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "96 96\n");
}

}  // namespace
}  // namespace clickory::imaging
