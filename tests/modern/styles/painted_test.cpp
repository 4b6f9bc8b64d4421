// The widgets that paint their own looks: the colours they show in each state, and that
// what they hold sits inside their border and padding.
#include <gtest/gtest.h>

#include <QTest>

#include "modern/styles/painted.h"

namespace clickory::modern {
namespace {

const QColor FILL("#1E3A8A"), HOVER("#1e40af"), PRESSED("#1e3a70");

QColor centre_colour(QWidget& widget) {
  QImage picture = widget.grab().toImage();
  return picture.pixelColor(3, picture.height() / 2);  // left of the text, inside the rounding
}

TEST(FlatButton, ShowsItsColourForEachStateAndClicksOnRelease) {
  FlatButton button("Edit", {FILL, HOVER, PRESSED}, QMargins(10, 5, 10, 5));
  button.resize(120, 35);
  EXPECT_EQ(centre_colour(button), FILL);
  button.setDown(true);
  EXPECT_EQ(button.current_colour(), PRESSED);
  EXPECT_EQ(centre_colour(button), PRESSED);
  button.setDown(false);

  FlatButton plain("Cancel", {FILL, HOVER, std::nullopt}, QMargins(20, 10, 20, 10));
  plain.setDown(true);
  EXPECT_EQ(plain.current_colour(), HOVER) << "no pressed colour: pressing keeps the hover one";

  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.autoDefault());
}

TEST(FlatButton, IsWideEnoughForItsTextAndPadding) {
  FlatButton button("A rather long caption", {FILL, HOVER, std::nullopt}, QMargins(20, 10, 20, 10));
  QFont bold = button.font();
  bold.setWeight(QFont::DemiBold);
  EXPECT_GE(button.sizeHint().width(), QFontMetrics(bold).horizontalAdvance(button.text()) + 40);
  button.setMinimumWidth(500);
  EXPECT_EQ(button.sizeHint().width(), 500);
}

TEST(Boxes, PaintBorderAndFillAndKeepTheirContentsInside) {
  const BoxLook look{QColor(Qt::white), QColor("#dee2e6"), 2, 8, 10};
  BoxLabel label(look);
  label.setText("name");
  label.resize(200, 60);
  EXPECT_EQ(label.contentsRect(), QRect(12, 12, 176, 36));
  QImage picture = label.grab().toImage();
  EXPECT_EQ(picture.pixelColor(100, 0), QColor("#dee2e6"));  // border, top edge
  EXPECT_EQ(picture.pixelColor(100, 1), QColor("#dee2e6"));
  EXPECT_EQ(picture.pixelColor(100, 2), QColor(Qt::white));
  EXPECT_NE(picture.pixelColor(0, 0), QColor("#dee2e6")) << "the corner is rounded";
  EXPECT_NE(picture.pixelColor(0, 0), QColor(Qt::white));

  const BoxLook text_look{QColor("#f8f9fa"), QColor("#dee2e6"), 1, 4, 10};
  BoxTextEdit edit(text_look);
  edit.resize(300, 200);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  EXPECT_EQ(edit.viewport()->geometry(), QRect(11, 11, 278, 178));
  picture = edit.grab().toImage();
  EXPECT_EQ(picture.pixelColor(150, 0), QColor("#dee2e6"));
  EXPECT_EQ(picture.pixelColor(150, 5), QColor("#f8f9fa"));  // padding in the box's colour
  EXPECT_EQ(picture.pixelColor(150, 100), QColor("#f8f9fa"));
}

}  // namespace
}  // namespace clickory::modern
