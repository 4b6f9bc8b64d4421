#pragma once
// How the MP4 module reads a screenshot: one reader per system, chosen by CMake
// (mp4_picture_wic.cpp on Windows, mp4_picture_vips.cpp elsewhere), so the module needs
// nothing beyond the system's picture libraries.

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

// The system's reader behind it (`path` is never null); may throw when memory runs out.
std::optional<BgrPicture> read_with_system_codecs(const char* path);

}  // namespace clickory::mp4
