#pragma once
// Uncompressed 24-bit BMP files, which every picture reader takes (libvips, WIC), for
// tests that must not depend on the reader they check.

#include <cstdint>
#include <string>

namespace clickory::testing {

struct Bgr {
  std::uint8_t blue = 0x80;
  std::uint8_t green = 0x80;
  std::uint8_t red = 0x80;
};

// A BMP of one colour, grey unless told.
std::string solid_bmp(int width, int height, Bgr colour = {});

}  // namespace clickory::testing
