#include "web_fixture.h"

namespace clickory::testing {

RgbImage flat_picture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbImage img(width, height);
  for (std::size_t i = 0; i < img.pixels.size(); i += 3) {
    img.pixels[i] = r;
    img.pixels[i + 1] = g;
    img.pixels[i + 2] = b;
  }
  return img;
}

platform::FakeWindow fake_window(const std::string& title, platform::Rect rect,
                                 std::optional<platform::ProcessId> pid) {
  platform::FakeWindow w;
  w.title = title;
  w.rect = rect;
  w.pid = pid;
  return w;
}

void paint(RgbImage& img, int x0, int y0, int x1, int y1, std::uint8_t v) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::fill_n(img.at(x, y), 3, v);
}

}  // namespace clickory::testing
