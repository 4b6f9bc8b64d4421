#pragma once
// How the MP4 module reads a screenshot: one reader per system, chosen by CMake
// (mp4_picture_wic.cpp on Windows; elsewhere mp4_picture_vips.cpp, which leaves the PNGs
// that screenshots are to mp4_picture_png.cpp), so the module needs nothing beyond the
// system's picture libraries and libdeflate.

#include <cstdint>
#include <vector>

namespace clickory::mp4 {

// Pixels as 8-bit red, green, blue triples, rows of `width * 3` bytes, top row first.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // The file's bytes as last read, kept so that the next read reuses their memory.
  std::vector<std::uint8_t> file;

  int stride() const { return width * 3; }
};

// Reads the picture at the UTF-8 `path` into `picture`, reusing its memory from the last
// one: a video's frames are read one after the other, mostly of one size. False when it
// cannot be read as a picture; `picture` is then of no use. Never throws.
bool read_rgb_picture(const char* path, RgbPicture& picture) noexcept;

// Reads the picture at `path` when it is a PNG as screenshots are (8-bit RGB or RGBA, not
// interlaced) and unharmed; false for any other file, which the system's reader then takes.
bool read_plain_png(const char* path, RgbPicture& picture);

// The system's reader behind it (`path` is never null); may throw when memory runs out.
bool read_with_system_codecs(const char* path, RgbPicture& picture);

}  // namespace clickory::mp4
