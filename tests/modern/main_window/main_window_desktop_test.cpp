// The main window on the private 1920 x 1080 desktop: it opens large enough to show all of
// its content, with neither scroll bar, and still within the screen.
#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "modern/gui/qt_launcher.h"
#include "support/temp_dir.h"
#include "tracker/screenshot.h"

namespace clickory::modern {
namespace {

TEST(MainWindowOnTheDesktop, OpensWithoutScrollBarsWithinTheScreen) {
  clickory::testing::TempDir dir;
  tracker::set_capture_directory((dir / "captures").string());
  QtMainWindow window{MainWindowServices{}};
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* scroll = window.centralWidget()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "window height " << window.height();
  EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "window width " << window.width();
  EXPECT_GE(window.height(), 750);
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
      << window.frameGeometry().height();
}

}  // namespace
}  // namespace clickory::modern
