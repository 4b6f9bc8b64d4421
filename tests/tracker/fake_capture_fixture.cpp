#include "fake_capture_fixture.h"

#include <algorithm>

#include "support/private_home.h"
#include "tracker/screenshot.h"

namespace clickory::testing {

RgbImage gradient_desktop(int width, int height) {
  RgbImage img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = img.at(x, y);
      p[0] = static_cast<std::uint8_t>(x % 256);
      p[1] = static_cast<std::uint8_t>(y % 256);
      p[2] = 7;
    }
  return img;
}

void FakeCaptureTest::SetUp() {
  fake = std::make_shared<platform::FakePlatform>();
  fake->set_virtual_screen({0, 0, 640, 480});
  fake->set_desktop(gradient_desktop(640, 480));
  platform::set_current(fake);
  manual_clock = std::make_shared<ManualClock>(std::chrono::system_clock::now());
  set_clock(manual_clock);
  dir = std::make_unique<TempDir>();
  tracker::set_capture_directory(dir->path().string());
  tracker::set_screenshot_mode("focused");
  tracker::set_click_marker_enabled(false);
  console = std::make_unique<ConsoleCapture>();
}

void FakeCaptureTest::TearDown() {
  console.reset();
  set_clock(nullptr);
  platform::set_current(nullptr);
}

std::vector<std::filesystem::path> FakeCaptureTest::shots() const {
  std::vector<std::filesystem::path> out;
  for (auto& e : std::filesystem::directory_iterator(dir->path())) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Every test binary gets a private HOME, so the default capture folder never touches real files.
const auto* const private_home = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace clickory::testing
