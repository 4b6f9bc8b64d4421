#pragma once
// A fake desktop, a manual clock and a temporary capture folder for capture tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "platform/fake/fake_platform.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace clickory::testing {

// A desktop picture whose pixel (x, y) is (x % 256, y % 256, 7), so any crop shows its origin.
RgbImage gradient_desktop(int width, int height);

class FakeCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The PNG files in the capture folder.
  std::vector<std::filesystem::path> shots() const;

  std::shared_ptr<platform::FakePlatform> fake;
  std::shared_ptr<ManualClock> manual_clock;
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<ConsoleCapture> console;
};

}  // namespace clickory::testing
