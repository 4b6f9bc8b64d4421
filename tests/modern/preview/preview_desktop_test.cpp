// The preview screen on the private X server over shots the capture code took of a real
// window; its picture is written to the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include "modern/gui/qt_preview_edit.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "modern/gui/qt_preview_viewer.h"
#include "preview_test_support.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "tracker/screenshot.h"
#include "util/sidecar.h"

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

fs::path picture_path(const std::string& name) {
  const char* build = std::getenv("CLICKORY_BINARY_DIR");
  return fs::path(build ? build : ".") / name;
}

// A screenshot-like picture: a window with a title bar and lines of text.
void write_window_picture(const fs::path& file, QColor title, const QString& caption) {
  QImage image(1600, 900, QImage::Format_RGB32);
  image.fill(QColor(40, 60, 90));
  QPainter p(&image);
  p.fillRect(80, 60, 1440, 780, QColor(250, 250, 250));
  p.fillRect(80, 60, 1440, 40, title);
  p.setPen(Qt::white);
  p.setFont(QFont("DejaVu Sans", 14, QFont::Bold));
  p.drawText(QRect(100, 60, 1000, 40), Qt::AlignVCenter, caption);
  p.setPen(Qt::black);
  p.setFont(QFont("DejaVu Sans", 12));
  for (int line = 0; line < 25; ++line)
    p.drawText(120, 150 + line * 26, QString("%1 · line %2 of the form, a field and its value").arg(caption).arg(line + 1));
  p.end();
  ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// Maximised, the cards show their shots larger; a click on one opens it over the whole
// screen. Both pictures are written to the build tree for a person to look at.
TEST(PreviewDesktop, MaximisedCardsAndTheLargeView) {
  clickory::testing::TempDir tmp;
  WallTime start = clickory::testing::session_start();
  const QColor titles[] = {QColor("#1E3A8A"), QColor("#DC2626"), QColor("#28a745"), QColor("#7C3AED")};
  for (int i = 0; i < 4; ++i) {
    const fs::path file = tmp / ("screenshot_20270104_1200" + std::to_string(10 + i) + "_000000.png");
    write_window_picture(file, titles[i], QString("Orders, step %1").arg(i + 1));
    clickory::testing::set_modified(file, start, i + 1);
  }
  util::write_sidecar_description(tmp / "screenshot_20270104_120010_000000.png", "Opened the orders list", true);
  QtPreviewEditScreen screen(tmp.path().string(), start);
  screen.showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.thumbnails_pending(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.width() > 1500; }, 5000));
  auto* card = screen.screenshot_frames[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->thumbnail_label->contentsRect().width() > 600; }, 5000));
  EXPECT_EQ(card->step_label->text(), "Step 1 of 4");
  EXPECT_EQ(card->status_label->text(), "✓ Edited | ✓ Marked for export");
  QTest::qWait(200);  // let the window manager settle the frame before the picture
  QImage maximised = screen.screen()->grabWindow(screen.winId()).toImage();
  maximised.save(QString::fromStdString(picture_path("review_screen_maximised.png").string()));

  QImage large;
  QRect viewer_frame;
  QPoint title_bar;
  clickory::testing::ModalScript script({[&](QWidget* viewer) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    QTest::keyClick(viewer, Qt::Key_Right);
    QTest::qWait(300);
    viewer_frame = viewer->geometry();
    large = viewer->screen()->grabWindow(viewer->winId()).toImage();
    PictureView* view = qobject_cast<ScreenshotViewer*>(viewer)->picture_view();
    const QRect shown = view->picture_rect();
    title_bar = view->mapTo(viewer, shown.topLeft() + QPoint(shown.width() / 2, shown.height() * 80 / 900));
    QTest::keyClick(viewer, Qt::Key_Escape);
  }});
  clickory::testing::click(card->thumbnail_label);
  ASSERT_TRUE(script.done());
  large.save(QString::fromStdString(picture_path("review_viewer.png").string()));
  const QRect room = screen.screen()->availableGeometry();
  EXPECT_GE(viewer_frame.width(), room.width() - 10);
  EXPECT_GE(viewer_frame.height(), room.height() - 60);
  // The second shot, whose title bar is red.
  EXPECT_EQ(large.pixelColor(title_bar), QColor("#DC2626"));
}

}  // namespace
}  // namespace clickory::modern
