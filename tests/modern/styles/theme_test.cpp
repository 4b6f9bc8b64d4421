#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include "modern/styles/colors.h"
#include "modern/styles/fonts.h"

namespace clickory::modern {
namespace {

struct FontCase {
  const char* role;
  const char* family;
  int point_size;
  QFont::Weight weight;
};

class CreateFont : public testing::TestWithParam<FontCase> {};

TEST_P(CreateFont, GivesTheEntryOfTheRoleOrTheDefault) {
  const FontCase& c = GetParam();
  QFont font = create_font(c.role);
  EXPECT_EQ(font.family(), c.family);
  EXPECT_EQ(font.pointSize(), c.point_size);
  EXPECT_EQ(font.weight(), c.weight);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, CreateFont,
    testing::Values(FontCase{"no_such_role", "Segoe UI", 10, QFont::Normal},
                    FontCase{"", "Segoe UI", 10, QFont::Normal},
                    FontCase{"monospace", "Consolas", 10, QFont::Normal},
                    FontCase{"label_bold", "Segoe UI", 10, QFont::DemiBold},
                    FontCase{"header_small", "Segoe UI Semibold", 15, QFont::DemiBold},
                    FontCase{"button", "Segoe UI", 11, QFont::Normal},
                    FontCase{"label_small", "Segoe UI", 9, QFont::Normal}));

QStringList selectors(const QString& sheet) {
  QStringList found;
  QRegularExpression rule(R"(([^{}]+)\{[^{}]*\})");
  for (auto it = rule.globalMatch(sheet); it.hasNext();) found << it.next().captured(1).trimmed();
  return found;
}

TEST(Stylesheet, HasEveryRuleInOrderWithEveryColourFilledIn) {
  const QString sheet = get_stylesheet();
  EXPECT_EQ(sheet, get_stylesheet());
  EXPECT_FALSE(sheet.contains(QRegularExpression(R"(\{[a-z_]+\})"))) << "unfilled colour key";
  const QStringList found = selectors(sheet);
  ASSERT_EQ(found.size(), 49);
  EXPECT_EQ(found.first(), "QMainWindow");
  EXPECT_EQ(found[1], "QDialog, QWidget");
  EXPECT_EQ(found.indexOf("QPushButton:disabled") + 1, found.indexOf("QPushButton[secondary=\"true\"]"));
  EXPECT_EQ(found.last(), "QMenu::item:selected");
  EXPECT_TRUE(sheet.contains("QLineEdit:focus {\n    border: 2px solid #DC2626;\n    padding: 9px 13px;\n}"));
  EXPECT_TRUE(sheet.contains("QComboBox QAbstractItemView {\n    background-color: #F3F4F6;"));
  EXPECT_TRUE(sheet.contains("QPushButton:disabled {\n    background-color: #F3F4F6;\n    color: #9CA3AF;\n}"));
}

TEST(Stylesheet, GovernsTheWindowItIsSetOn) {
  QMainWindow window;
  window.setStyleSheet(get_stylesheet());
  auto* button = new QPushButton("Go", &window);
  window.setCentralWidget(button);
  window.resize(200, 100);
  window.show();
  button->setEnabled(false);
  QImage picture = window.grab().toImage();
  QPoint centre = button->geometry().center();
  EXPECT_EQ(picture.pixelColor(centre.x() - button->width() / 3, centre.y()), QColor("#F3F4F6"));
  QPushButton unstyled("Other");
  EXPECT_EQ(unstyled.styleSheet(), QString());
}

}  // namespace
}  // namespace clickory::modern
