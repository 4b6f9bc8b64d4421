#pragma once
// How the MP4 module reads a screenshot: one file per system, chosen by CMake
// (mp4_picture_wic.cpp on Windows), so the module needs nothing beyond the system's codecs.

#include <cstdint>
#include <optional>
#include <vector>

namespace clickory::mp4 {

// Pixels as 8-bit blue, green, red triples, rows of `width * 3` bytes, top row first.
struct BgrPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  int stride() const { return width * 3; }
};

// The picture at the UTF-8 `path`, or nothing when it cannot be read as one. Never throws.
std::optional<BgrPicture> read_bgr_picture(const char* path) noexcept;

}  // namespace clickory::mp4
