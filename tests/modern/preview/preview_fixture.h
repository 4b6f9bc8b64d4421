#pragma once
// A capture folder and an opened preview screen over it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "modern/gui/qt_preview_edit.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "platform/fake/fake_trash.h"
#include "preview_test_support.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"

namespace clickory::modern {

class PreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(captures);
    platform::set_trash(trash);
  }
  void TearDown() override { platform::set_trash(nullptr); }

  // A PNG in the capture folder, modified `offset` seconds after the start.
  std::filesystem::path shot(const std::string& name, double offset = 0, int width = 64,
                             int height = 48, std::uint8_t red = 200) {
    std::filesystem::path file = captures / name;
    clickory::testing::write_solid_png(file, width, height, red, 40, 40);
    clickory::testing::set_modified(file, start, offset);
    return file;
  }

  // The screen over the capture folder, shown, with every thumbnail in.
  std::unique_ptr<QtPreviewEditScreen> open() {
    auto screen = std::make_unique<QtPreviewEditScreen>(captures.string(), start);
    screen->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->thumbnails_pending(); }, 20000));
    return screen;
  }

  static std::vector<std::string> names(const QtPreviewEditScreen& screen) {
    std::vector<std::string> out;
    for (auto* card : screen.screenshot_frames)
      out.push_back(utf8_of(path_from_utf8(card->screenshot_path).filename()));
    return out;
  }

  clickory::testing::TempDir tmp;
  std::filesystem::path captures = tmp / "captures";
  WallTime start = clickory::testing::session_start();
  clickory::testing::ConsoleCapture console;
  // Deleted shots go here, out of the capture folder, never into the user's own trash.
  std::shared_ptr<platform::FakeTrash> trash = std::make_shared<platform::FakeTrash>(tmp / "trash");
};

}  // namespace clickory::modern
