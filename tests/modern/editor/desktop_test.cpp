// The editor on the private X desktop, looked at the way the user sees it: pixels grabbed
// from the X server. The pictures stay in the build tree (test-artifacts/editor) for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <cmath>
#include <cstdlib>

#include "editor_test_support.h"
#include "modern/gui/qt_image_editor.h"
#include "modern/gui/qt_image_editor_zoom.h"
#include "support/temp_dir.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

QImage grab_from_screen(QWidget* window, const std::string& name) {
  QCoreApplication::processEvents();
  const QRect client = window->geometry();  // without the window manager's frame
  QImage picture = window->screen()
                       ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                       .toImage();
  const char* binary = std::getenv("CLICKORY_BINARY_DIR");
  const fs::path folder = fs::path(binary ? binary : ".") / "test-artifacts" / "editor";
  fs::create_directories(folder);
  picture.save(QString::fromStdString((folder / (name + ".png")).string()));
  return picture;
}

// Draws one of each annotation kind through the mouse.
void annotate(ImageEditorDialog& editor) {
  ImageEditorCanvas* canvas = editor.canvas();
  drag(canvas, {{40, 60}, {120, 90}, {200, 60}});
  find_button(&editor, "Marker - Transparent highlighter")->click();
  editor.transparency_spin()->setValue(4);
  find_button(&editor, "Yellow")->click();
  editor.width_spin()->setValue(16);
  drag(canvas, {{40, 130}, {300, 130}});
  find_button(&editor, "Blue")->click();
  editor.width_spin()->setValue(4);
  for (auto [tool, a, b] : {std::tuple{"Rectangle", QPoint(340, 40), QPoint(520, 160)},
                            {"Circle", QPoint(560, 40), QPoint(720, 160)},
                            {"Arrow", QPoint(60, 260), QPoint(300, 200)},
                            {"Line", QPoint(340, 260), QPoint(700, 200)}}) {
    find_button(&editor, tool)->click();
    drag(canvas, {a, b});
  }
  find_button(&editor, "Text")->click();
  answer_text_dialog(QString::fromUtf8("Click here \u2192 \u05e9\u05dc\u05d5\u05dd"));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, {60, 340});
  // a rectangle being dragged shows its dashed preview
  find_button(&editor, "Rectangle")->click();
  QTest::mousePress(canvas, Qt::LeftButton, {}, {420, 300});
  QTest::mouseMove(canvas, {700, 420});
}

// The editor shown on a plain light shot of `size`.
class EditorOnDesktop : public ::testing::Test {
 protected:
  ImageEditorDialog& open(const std::string& name, QSize size) {
    const fs::path path = dir / name;
    write_image(path, size, QColor(235, 240, 245));
    editor_ = std::make_unique<ImageEditorDialog>(QString::fromStdString(path.string()));
    editor_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    return *editor_;
  }

  clickory::testing::TempDir dir;

 private:
  std::unique_ptr<ImageEditorDialog> editor_;
};

TEST_F(EditorOnDesktop, LargeShotScrollsOverTheDarkBackground) {
  ImageEditorDialog& editor = open("screenshot_20240101_120000_000000.png", {2400, 1600});
  annotate(editor);
  const QImage picture = grab_from_screen(&editor, "large_shot");
  QTest::mouseRelease(editor.canvas(), Qt::LeftButton, {}, {700, 420});
  auto* scroll = editor.findChild<QScrollArea*>();
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_EQ(editor.canvas()->size(), QSize(2400, 1600));
  EXPECT_EQ(picture.pixelColor(5, 5), QColor("#f8f9fa")) << "toolbar";
  QPushButton* save_button = find_button(&editor, "\U0001F4BE Save Changes");
  const QPoint save = save_button->mapTo(&editor, save_button->rect().center());
  EXPECT_EQ(picture.pixelColor(save.x(), save.y() + 12), QColor("#28a745"));
  EXPECT_EQ(editor.canvas()->shapes().size(), 8u);
}

TEST_F(EditorOnDesktop, SmallShotSitsTopLeft) {
  ImageEditorDialog& editor = open("small.png", {300, 200});
  find_button(&editor, "Line")->click();
  drag(editor.canvas(), {{10, 190}, {290, 10}});
  find_button(&editor, "Marker - Transparent highlighter")->click();
  const QImage picture = grab_from_screen(&editor, "small_shot");
  const QPoint canvas_at = editor.canvas()->mapTo(&editor, QPoint(0, 0));
  EXPECT_EQ(picture.pixelColor(canvas_at + QPoint(5, 5)), QColor(235, 240, 245));
  EXPECT_EQ(picture.pixelColor(canvas_at + QPoint(400, 100)), QColor("#2b2b2b"));
  EXPECT_EQ(picture.pixelColor(canvas_at + QPoint(100, 300)), QColor("#2b2b2b"));
}

// A profile page with what should not leave the machine; returns where each value stands.
std::vector<QRect> write_profile_shot(const fs::path& path) {
  QImage image(1280, 720, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(33, 37, 41));
  QFont font("DejaVu Sans", 16);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  painter.drawText(80, 90, "Account settings");
  const std::pair<const char*, const char*> lines[] = {
      {"Name: ", "Jane Doe"},
      {"E-mail: ", "jane.doe@example.com"},
      {"Phone: ", "+1 415 555 0134"},
      {"Card: ", "4111 1111 1111 1111"},
      {"API key: ", "sk-live-4f9a8B2c7D1e6F3a9b0C5d8E"}};
  std::vector<QRect> values;
  int baseline = 170;
  for (auto [label, value] : lines) {
    painter.drawText(80, baseline, label);
    const int x = 80 + metrics.horizontalAdvance(label);
    painter.drawText(x, baseline, value);
    values.push_back(
        QRect(x, baseline - metrics.ascent(), metrics.horizontalAdvance(value), metrics.height()));
    baseline += 70;
  }
  painter.end();
  EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
  return values;
}

// Find Sensitive Text with the real finder: a cover over each value worth hiding, none over
// the name, as the user sees the editor. The picture stays in test-artifacts/editor.
TEST_F(EditorOnDesktop, FindSensitiveTextCoversTheValuesOnAProfilePage) {
  const fs::path path = dir / "profile.png";
  const std::vector<QRect> values = write_profile_shot(path);
  ImageEditorDialog editor(QString::fromStdString(path.string()));
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  find_button(&editor, "\U0001F50D Find Sensitive Text")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.finding_text(); }, 60000));
  EXPECT_EQ(editor.status_label()->text(), "4 items found");
  const QImage picture = grab_from_screen(&editor, "sensitive_text_proposals");
  const QPoint canvas_at = editor.canvas()->mapTo(&editor, QPoint(0, 0));
  for (std::size_t i = 1; i < values.size(); ++i) {
    const QPoint middle = values[i].center();
    EXPECT_EQ(picture.pixelColor(canvas_at + middle), QColor(0, 0, 0)) << "value " << i;
  }
  bool name_shows = false;
  for (int x = values[0].left(); x < values[0].right(); ++x)
    name_shows |=
        editor.canvas()->pixmap().pixelColor(x, values[0].center().y()) != QColor(0, 0, 0);
  EXPECT_TRUE(name_shows);
  // At the editor's least width the button still shows its whole label inside the window.
  editor.resize(editor.minimumSize());
  grab_from_screen(&editor, "sensitive_text_least_width");
  QPushButton* find = editor.find_text_button();
  EXPECT_GE(find->width(), find->sizeHint().width());
  EXPECT_LE(find->mapTo(&editor, QPoint(find->width(), 0)).x(), editor.width());
}

// A login form like those users hide before a shot goes into a report.
void write_login_shot(const fs::path& path) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(QColor(235, 240, 245));
  QPainter painter(&image);
  painter.fillRect(QRect(660, 240, 600, 520), Qt::white);
  painter.setPen(QColor(40, 40, 40));
  painter.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
  painter.drawText(QRect(660, 260, 600, 60), Qt::AlignCenter, "Sign in to Payroll");
  painter.setFont(QFont("DejaVu Sans", 14));
  const char* labels[] = {"E-mail", "Password"};
  const char* values[] = {"jane.doe@example.com", "Winter2024!"};
  for (int i = 0; i < 2; ++i) {
    painter.drawText(700, 370 + 140 * i, labels[i]);
    painter.drawRect(700, 390 + 140 * i, 520, 56);
    painter.drawText(720, 428 + 140 * i, values[i]);
  }
  painter.fillRect(QRect(700, 660, 520, 60), QColor(13, 110, 253));
  painter.setPen(Qt::white);
  painter.drawText(QRect(700, 660, 520, 60), Qt::AlignCenter, "Sign in");
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// The new tools as a user meets them: the shot fitted to the window, then at 100 % and
// 400 % about the same spot; the canvas on screen follows the zoom and the saved picture
// keeps its own size.
TEST_F(EditorOnDesktop, ZoomedViewsOfRedactionPixelationAndStepMarkers) {
  const fs::path path = dir / "screenshot_20240101_120500_000000.png";
  write_login_shot(path);
  ImageEditorDialog editor(QString::fromStdString(path.string()));
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  ImageEditorCanvas* canvas = editor.canvas();
  EXPECT_EQ(editor.zoom_label()->text(), "100 %");
  editor.zoom()->fit();
  const double fitted = canvas->zoom();
  // fitted, the picture needs no scroll bars (the scroll area hides them when next idle)
  auto* scroll = editor.findChild<QScrollArea*>();
  QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible() &&
              !scroll->verticalScrollBar()->isVisible());
  EXPECT_LT(fitted, 1.0);
  auto at = [&](QPoint picture) {
    return QPoint(int(picture.x() * fitted), int(picture.y() * fitted)) + QPoint(1, 1);
  };
  find_button(&editor, "Pixelate")->click();
  drag(canvas, {at({710, 400}), at({1000, 420}), at({1215, 442})});
  find_button(&editor, "Redact")->click();
  drag(canvas, {at({710, 540}), at({1215, 582})});
  find_button(&editor, "Step marker")->click();
  for (QPoint p : {QPoint(680, 380), QPoint(680, 520), QPoint(680, 690)}) click_at(canvas, at(p));
  find_button(&editor, "Arrow")->click();
  drag(canvas, {at({450, 700}), at({650, 690})});
  ASSERT_EQ(canvas->shapes().size(), 6u);
  EXPECT_EQ(canvas->shapes()[2].pos.x() / 10, 68);  // the pointer's pixel, within a zoomed pixel
  const QImage fit = grab_from_screen(&editor, "zoom_fit");
  const QPoint canvas_at = canvas->mapTo(&editor, QPoint(0, 0));
  EXPECT_EQ(fit.pixelColor(canvas_at + at({900, 560}) - QPoint(1, 1)), QColor(0, 0, 0))
      << "redaction";
  EXPECT_EQ(canvas->size(), QSize(int(std::ceil(1920 * fitted)), int(std::ceil(1080 * fitted))));

  auto* viewport = scroll->viewport();
  const QPoint anchor = canvas->mapTo(viewport, at({680, 520}));
  editor.zoom()->zoom_to(1.0, anchor);
  grab_from_screen(&editor, "zoom_100");
  editor.zoom()->zoom_to(4.0, anchor);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.zoom_label()->text(), "400 %");
  EXPECT_EQ(canvas->to_picture(QPointF(anchor - canvas->pos())).x() / 4, 680 / 4);
  grab_from_screen(&editor, "zoom_400");
  EXPECT_EQ(canvas->saved_picture().size(), QSize(1920, 1080));
}

}  // namespace
}  // namespace clickory::modern::testing
