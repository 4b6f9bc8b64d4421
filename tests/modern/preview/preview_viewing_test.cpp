// Finding one's way through the review: step numbers, the large view, cards that grow with
// the window, and Tab out of a description.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTextEdit>

#include "modern/gui/qt_preview_viewer.h"
#include "preview_fixture.h"

namespace clickory::modern {
namespace {

using clickory::testing::click;
using clickory::testing::ModalScript;

std::vector<std::string> steps(const QtPreviewEditScreen& screen) {
  std::vector<std::string> out;
  for (auto* card : screen.screenshot_frames) out.push_back(card->step_label->text().toStdString());
  return out;
}

// More cards than are made before the screen shows: every card is numbered in the screen's
// order, the late ones too, against the whole count.
TEST_F(PreviewFixture, EveryCardShowsItsStepInTheScreensOrder) {
  const int count = static_cast<int>(QtPreviewEditScreen::FIRST_CARDS) + 3;
  for (int i = 0; i < count; ++i) shot("s" + std::to_string(200 - i) + ".png", i);
  auto screen = open();
  std::vector<std::string> expected;
  for (int i = 1; i <= count; ++i)
    expected.push_back("Step " + std::to_string(i) + " of " + std::to_string(count));
  EXPECT_EQ(steps(*screen), expected);
}

class Viewing : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    shot("a.png", 1, 64, 48, 250);
    shot("b.png", 2, 3000, 2000, 120);
    shot("c.png", 3, 64, 48, 10);
  }

  // What the viewer shows at each step of a script.
  struct Seen {
    std::string title;
    QSize picture;
    int red = -1;
  };
  static Seen seen(QWidget* modal) {
    auto* viewer = qobject_cast<ScreenshotViewer*>(modal);
    if (!viewer) return {"not the viewer: " + std::string(modal->metaObject()->className())};
    const QImage& picture = viewer->picture_view()->picture();
    return {viewer->windowTitle().toStdString(), picture.size(),
            picture.isNull() ? -1 : qRed(picture.pixel(picture.width() / 2, picture.height() / 2))};
  }
};

// A click on a thumbnail opens that shot large; the arrows go through the screen's shots and
// stop at either end; Escape closes and the screen is as it was.
TEST_F(Viewing, AClickOnAThumbnailOpensItLargeAndTheArrowsGoThroughTheShots) {
  auto screen = open();
  std::vector<Seen> views;
  const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
  auto look = [&](QWidget* modal) { views.push_back(seen(modal)); };
  ModalScript script({[&](QWidget* modal) {
    look(modal);
    for (Qt::Key key :
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
      QTest::keyClick(modal, key);
      look(modal);
    }
    QTest::keyClick(modal, Qt::Key_Escape);
  }});
  click(screen->screenshot_frames[1]->thumbnail_label);
  ASSERT_TRUE(script.done());
  ASSERT_EQ(views.size(), 7u);
  std::vector<std::string> titles;
  for (const Seen& v : views) titles.push_back(v.title);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Clickory - Step 2 of 3: b.png", "Clickory - Step 3 of 3: c.png",
                        "Clickory - Step 3 of 3: c.png", "Clickory - Step 3 of 3: c.png",
                        "Clickory - Step 2 of 3: b.png", "Clickory - Step 1 of 3: a.png",
                        "Clickory - Step 1 of 3: a.png"}));
  // A large shot is fitted into the screen with its proportions; a small one is not blown up.
  const Seen& large = views[0];
  EXPECT_TRUE(large.picture.width() == room.width() || large.picture.height() < room.height())
      << room.width();
  EXPECT_LE(large.picture.width(), room.width());
  EXPECT_LE(large.picture.height(), room.height());
  EXPECT_NEAR(large.picture.width() * 2.0 / 3.0, large.picture.height(), 1.5);
  EXPECT_EQ(large.red, 120);
  EXPECT_EQ(views[1].picture, QSize(64, 48));
  EXPECT_EQ(views[1].red, 10);
  EXPECT_EQ(views[5].red, 250);
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->stats_label->text(), "Total: 3 screenshots | Marked: 3 | Edited: 0");
}

TEST_F(Viewing, AShotThatCannotBeReadSaysSoInTheViewer) {
  auto screen = open();
  clickory::testing::write_bytes(captures / "c.png", "not a picture");
  QString text;
  ModalScript script({[&](QWidget* modal) {
    QTest::keyClick(modal, Qt::Key_Right);
    text = qobject_cast<ScreenshotViewer*>(modal)->picture_view()->text();
    QTest::keyClick(modal, Qt::Key_Escape);
  }});
  click(screen->screenshot_frames[1]->thumbnail_label);
  ASSERT_TRUE(script.done());
  EXPECT_EQ(text, "Failed to load screenshot");
}

// Tab and Shift+Tab move on from a description as from any box of a form; the text keeps no
// tab character and stays unedited.
TEST_F(Viewing, TabAndShiftTabLeaveTheDescription) {
  auto screen = open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  screen->activateWindow();
  QTextEdit* box = screen->screenshot_frames[1]->description_edit;
  for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, modifier == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifier);
    EXPECT_FALSE(box->hasFocus()) << "modifier " << modifier;
    EXPECT_EQ(box->toPlainText(), "");
    EXPECT_FALSE(screen->screenshot_frames[1]->is_edited);
  }
}

// A larger window shows larger thumbnails and lets the descriptions grow; back at the usual
// size the cards are as before.
TEST_F(Viewing, CardsGrowWithTheWindow) {
  auto screen = open();
  auto* card = screen->screenshot_frames[1];
  ASSERT_EQ(card->thumbnail_label->shown_size(), QSize(400, 267));
  const int usual_box = card->description_edit->maximumHeight();
  screen->resize(1900, 1000);
  QApplication::processEvents();
  const QSize large = card->thumbnail_label->shown_size();
  EXPECT_GT(large.width(), 600);
  EXPECT_LE(large.width(), ScreenshotPreviewFrame::MAX_SHOWN_THUMBNAIL_WIDTH);
  EXPECT_NEAR(large.width() * 2.0 / 3.0, large.height(), 1.0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return card->thumbnail_label->contentsRect().width() >= large.width(); }, 5000))
      << card->thumbnail_label->contentsRect().width();
  EXPECT_GT(card->description_edit->maximumHeight(), usual_box);
  card->thumbnail_label->repaint();
  EXPECT_EQ(card->thumbnail_label->image().size(), QSize(400, 267)) << "kept as decoded";
  screen->resize(1200, 800);
  QApplication::processEvents();
  EXPECT_EQ(card->thumbnail_label->shown_size(), QSize(400, 267));
  EXPECT_EQ(card->description_edit->maximumHeight(), usual_box);
}

}  // namespace
}  // namespace clickory::modern
