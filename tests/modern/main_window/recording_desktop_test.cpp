// A recording from the modern main window on the private desktop, as a user makes one:
// Start Desktop Mode, the chooser, presses in the followed window, the recording line, Stop
// Desktop Mode, presses that no longer count, and a second start.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "../../modes/chooser_fixture.h"
#include "modern/gui/qt_launcher.h"
#include "modes/desktop_mode.h"
#include "platform/platform.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "tracker/screenshot.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::TestWindow;

constexpr long kOtherProgram = 1;  // the followed window belongs to another program
const QString kDot = " \u00B7 ";

class ModernRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", dir.path().string());
    target =
        std::make_unique<TestWindow>(clickory::testing::WindowSpec{.title = "Untitled - Notepad",
                                                                   .x = 10,
                                                                   .y = 10,
                                                                   .width = 300,
                                                                   .height = 300,
                                                                   .pid = kOtherProgram});
    window = std::make_unique<QtMainWindow>();
    window->capture_dir_input->setText(QString::fromStdString(captures.string()));
    window->move(400, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    platform::current()->activate_window(target->id());
    ASSERT_TRUE(
        wait_until([&] { return platform::current()->get_foreground_window() == target->id(); }));
    window->activateWindow();
    window->raise();
  }
  void TearDown() override {
    modes::stop_desktop_mode();
    window.reset();
  }

  static bool wait_until(const std::function<bool()>& done, int ms = 15000) {
    for (int waited = 0; waited < ms && !done(); waited += 10) QTest::qWait(10);
    return done();
  }
  QPushButton* desktop_button() {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text().endsWith("Desktop Mode")) return b;
    return nullptr;
  }
  QString line() {
    return window->recording_label->isVisible() ? window->recording_label->text() : QString();
  }
  size_t shots() {
    if (!fs::exists(captures)) return 0;
    size_t n = 0;
    for (auto& e : fs::directory_iterator(captures)) n += e.path().extension() == ".png";
    return n;
  }
  void start_recording() {
    QTest::mouseClick(desktop_button(), Qt::LeftButton);
    auto chooser = driver.wait_for_chooser();
    ASSERT_EQ(driver.tk({chooser.combo, "get"}), "Untitled - Notepad")
        << "the window worked in before";
    std::string offered = driver.tk({chooser.combo, "cget", "-values"});
    EXPECT_EQ(offered.find("Clickory"), std::string::npos) << offered;
    ASSERT_TRUE(clickory::testing::wait_for([&] {
      return driver.tk({"winfo", "viewable", chooser.window}) == "1";
    }));
    int cx = std::stoi(driver.tk({"winfo", "rootx", chooser.window})) + 200;
    int cy = std::stoi(driver.tk({"winfo", "rooty", chooser.window})) + 75;
    const QPoint centre = window->frameGeometry().center();
    EXPECT_LE(std::abs(cx - centre.x()), 30) << cx << " against " << centre.x();
    EXPECT_LE(std::abs(cy - centre.y()), 40) << cy << " against " << centre.y();
    driver.press_start(chooser);
    ASSERT_TRUE(wait_until([&] {
      return line() == "Recording 'Untitled - Notepad'" + kDot + "0 shots";
    })) << line().toStdString();
  }
  bool press_until_shots(size_t wanted) {
    int x = 0, y = 0;
    clickory::testing::client_centre(target->id(), x, y);
    const QString expected = QString::number(wanted) + (wanted == 1 ? " shot" : " shots");
    for (int attempt = 0; attempt < 20; ++attempt) {
      platform::current()->activate_window(target->id());
      clickory::testing::click_at(x - 60 + attempt * 7, y - 60 + attempt * 6);
      if (wait_until([&] { return shots() >= wanted && line().endsWith(expected); }, 3000))
        return true;
    }
    return false;
  }

  clickory::testing::TempDir dir;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  fs::path captures = dir.path() / "captures";
  clickory::testing::ConsoleCapture console{true};
  clickory::testing::ChooserDriver driver;
  std::unique_ptr<TestWindow> target;
  std::unique_ptr<QtMainWindow> window;
};

TEST_F(ModernRecording, StartRecordStopAndStartAgain) {
  start_recording();
  EXPECT_EQ(window->windowTitle(), "Clickory - \u25CF Recording - Every Step on Record");
  EXPECT_EQ(desktop_button()->text(), "\u23F9  Stop Desktop Mode");
  ASSERT_TRUE(press_until_shots(1));
  ASSERT_TRUE(press_until_shots(2));
  ASSERT_TRUE(window->session_start_time().has_value());
  const WallTime first_start = *window->session_start_time();
  auto* scroll = window->centralWidget()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the line fits without a scroll bar";
  if (const char* keep = std::getenv("CLICKORY_KEEP_SHOTS"))
    window->grab().save(QString::fromStdString((fs::path(keep) / "recording-modern.png").string()));

  QTest::mouseClick(desktop_button(), Qt::LeftButton);
  EXPECT_TRUE(line().isEmpty());
  EXPECT_EQ(window->windowTitle(), "Clickory - Every Step on Record");
  EXPECT_EQ(desktop_button()->text(), "\U0001F5A5\uFE0F  Start Desktop Mode");
  EXPECT_TRUE(
      console.contains("[INFO] Desktop mode stopped after 2 shots of 'Untitled - Notepad'; presses "
                       "from now on give no shot."));
  const size_t before = shots();
  const size_t presses = console.lines_starting("[MOUSE]").size();
  int x = 0, y = 0;
  clickory::testing::client_centre(target->id(), x, y);
  for (int i = 0; i < 3; ++i) {
    platform::current()->activate_window(target->id());
    clickory::testing::click_at(x + i * 20, y);
  }
  // A press would give its shot a second later; none may come.
  EXPECT_FALSE(wait_until([&] { return shots() > before; }, 1800));
  EXPECT_EQ(console.lines_starting("[MOUSE]").size(), presses);

  start_recording();
  ASSERT_TRUE(press_until_shots(1));
  EXPECT_EQ(shots(), before + 1);
  EXPECT_GT(*window->session_start_time(), first_start) << "the review starts with the new session";
}

}  // namespace
}  // namespace clickory::modern
