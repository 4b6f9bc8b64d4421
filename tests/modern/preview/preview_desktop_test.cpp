// The preview screen on the private X server over shots the capture code took of a real
// window; its picture is written to the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include "modern/gui/qt_preview_edit.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "preview_test_support.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "tracker/screenshot.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;

fs::path picture_path() {
  const char* build = std::getenv("CLICKORY_BINARY_DIR");
  return fs::path(build ? build : ".") / "preview_screen.png";
}

TEST(PreviewDesktop, ShowsTheShotsOfARealWindowAsCards) {
  clickory::testing::TempDir tmp;
  WallTime start = clickory::testing::session_start();
  tracker::set_capture_directory(tmp.path().string());
  tracker::set_screenshot_mode("focused");
  tracker::set_click_marker_enabled(true);
  std::vector<std::string> shots;
  for (std::uint32_t colour : {0x3366ccu, 0x22aa55u, 0xdd8800u}) {
    clickory::testing::TestWindow window({"Clickory preview subject", 200, 150, 800, 500, colour});
    auto shot = tracker::take_screenshot_and_highlight(500, 400, window.id());
    ASSERT_TRUE(shot.has_value());
    shots.push_back(*shot);
  }

  QtPreviewEditScreen screen(tmp.path().string(), start);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.thumbnails_pending(); }, 20000));
  ASSERT_EQ(screen.screenshot_frames.size(), 3u);
  for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(screen.screenshot_frames[i]->screenshot_path, shots[i]);
  screen.screenshot_frames[0]->description_edit->setPlainText("Clicked the blue window");
  clickory::testing::toggle(screen.screenshot_frames[1]->mark_checkbox);
  EXPECT_EQ(screen.stats_label->text(), "Total: 3 screenshots | Marked: 2 | Edited: 1");
  QTest::qWait(200);  // let the window manager settle the frame before the picture

  QImage picture = screen.screen()->grabWindow(screen.winId()).toImage();
  ASSERT_FALSE(picture.isNull());
  picture.save(QString::fromStdString(picture_path().string()));
  EXPECT_EQ(picture.size(), QSize(1200, 800));
  EXPECT_EQ(picture.pixelColor(5, 5), QColor("#DC2626"));      // header
  EXPECT_EQ(picture.pixelColor(5, 150), QColor("#f5f5f5"));    // page behind the cards
  EXPECT_EQ(picture.pixelColor(600, 795), QColor("#ffffff"));  // footer
  // The first card's thumbnail shows the captured window's blue.
  auto* label = screen.screenshot_frames[0]->thumbnail_label;
  QPoint inside = label->mapTo(&screen, label->rect().center());
  EXPECT_EQ(picture.pixelColor(inside), QColor(0x33, 0x66, 0xcc));
}

}  // namespace
}  // namespace clickory::modern
