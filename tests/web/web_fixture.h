#pragma once
// The fake desktop of the capture tests, with pictures shaped for the web watcher.

#include "../tracker/fake_capture_fixture.h"

namespace clickory::testing {

// A picture of one flat colour.
RgbImage flat_picture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Paints the box [x0, x1) x [y0, y1) of a picture in one colour.
void paint(RgbImage& img, int x0, int y0, int x1, int y1, std::uint8_t v);

// A visible window of the given process.
platform::FakeWindow fake_window(const std::string& title, platform::Rect rect,
                                 std::optional<platform::ProcessId> pid = std::nullopt);

class WebCaptureTest : public FakeCaptureTest {
 protected:
  std::vector<std::string> lines_starting(const std::string& prefix) const {
    return console->lines_starting(prefix);
  }
};

}  // namespace clickory::testing
