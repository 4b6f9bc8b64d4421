#include "support/bmp_file.h"

namespace clickory::testing {
namespace {

void put_le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string solid_bmp(int width, int height, Bgr colour) {
  const int row = (width * 3 + 3) & ~3;
  std::string s = "BM";
  put_le(s, 54 + row * height, 4);
  put_le(s, 0, 4);
  put_le(s, 54, 4);
  put_le(s, 40, 4);
  put_le(s, width, 4);
  put_le(s, height, 4);
  put_le(s, 1, 2);
  put_le(s, 24, 2);
  put_le(s, 0, 4);
  put_le(s, row * height, 4);
  put_le(s, 2835, 4);
  put_le(s, 2835, 4);
  put_le(s, 0, 4);
  put_le(s, 0, 4);
  std::string pixels;
  for (int x = 0; x < width; ++x)
    pixels += {static_cast<char>(colour.blue), static_cast<char>(colour.green),
               static_cast<char>(colour.red)};
  pixels.resize(static_cast<size_t>(row), '\0');
  for (int y = 0; y < height; ++y) s += pixels;
  return s;
}

}  // namespace clickory::testing
