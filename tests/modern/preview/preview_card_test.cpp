// The screenshot card: its status line, record, thumbnail and the image editor run.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>

#include "modern/gui/qt_preview_card.h"
#include "modern/gui/qt_preview_thumbnail.h"
#include "preview_test_support.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::click;

class Card : public ::testing::Test {
 protected:
  std::unique_ptr<ScreenshotPreviewFrame> card_for(const fs::path& image, const std::string& text = {}) {
    auto card = std::make_unique<ScreenshotPreviewFrame>(image.string(), text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->thumbnail_pending(); }, 10000));
    return card;
  }
  fs::path picture(const std::string& name, int width, int height, std::uint8_t red = 200) {
    clickory::testing::write_solid_png(tmp / name, width, height, red, 0, 0);
    return tmp / name;
  }
  void TearDown() override { ScreenshotPreviewFrame::set_editor_launcher(nullptr); }

  clickory::testing::TempDir tmp;
  clickory::testing::ConsoleCapture console;
};

TEST_F(Card, StartsMarkedUneditedWithItsTextAndEmitsNothing) {
  auto card = std::make_unique<ScreenshotPreviewFrame>(picture("a.png", 80, 60).string(), "from the sidecar");
  QSignalSpy edits(card.get(), &ScreenshotPreviewFrame::edited);
  EXPECT_EQ(card->status_label->text(), "Not edited");
  ScreenshotRecord r = card->get_data();
  EXPECT_EQ(r.path, (tmp / "a.png").string());
  EXPECT_EQ(r.text, "from the sidecar");
  EXPECT_TRUE(r.marked);
  EXPECT_FALSE(r.edited);
  EXPECT_EQ(edits.count(), 0);
  auto empty = card_for(picture("b.png", 80, 60));
  EXPECT_EQ(empty->get_data().text, "");
  EXPECT_EQ(empty->description_edit->placeholderText(), "Add description or edit extracted text...");
}

struct StatusCase {
  bool edit;
  bool unmark;
  const char* text;
  const char* colour;
  bool semibold;
};

class CardStatus : public Card, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CardStatus, FollowsTheEditAndTheMark) {
  auto card = card_for(picture("a.png", 40, 30));
  QSignalSpy edits(card.get(), &ScreenshotPreviewFrame::edited);
  if (GetParam().edit) {
    // One character typed and taken back still counts as an edit; every keystroke reports.
    card->description_edit->setFocus();
    QTest::keyClicks(card->description_edit, "x");
    QTest::keyClick(card->description_edit, Qt::Key_Backspace);
    EXPECT_EQ(edits.count(), 2);
  }
  if (GetParam().unmark) clickory::testing::toggle(card->mark_checkbox);
  clickory::testing::toggle(card->mark_checkbox);
  clickory::testing::toggle(card->mark_checkbox);  // back and forth: the state after each change counts
  EXPECT_EQ(card->status_label->text().toStdString(), GetParam().text);
  EXPECT_EQ(card->status_label->palette().color(QPalette::WindowText), QColor(GetParam().colour));
  EXPECT_EQ(card->status_label->font().weight(), GetParam().semibold ? QFont::DemiBold : QFont::Normal);
  EXPECT_EQ(card->get_data().marked, !GetParam().unmark);
  EXPECT_EQ(card->get_data().edited, GetParam().edit);
  EXPECT_EQ(edits.count(), GetParam().edit ? 2 : 0);  // the mark emits nothing
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardStatus,
    ::testing::Values(StatusCase{false, false, "✓ Marked for export", "#007bff", true},
                      StatusCase{false, true, "✗ Not included", "#6c757d", false},
                      StatusCase{true, false, "✓ Edited | ✓ Marked for export", "#28a745", true},
                      StatusCase{true, true, "✓ Edited | ✗ Not included", "#28a745", true}));

TEST_F(Card, ThumbnailIsFourHundredWideWithTheAspectKept) {
  struct Case {
    int w, h, shown_h;
  };
  for (Case c : {Case{200, 100, 200}, Case{800, 600, 300}, Case{1920, 1080, 225}}) {
    auto card = card_for(picture("p.png", c.w, c.h));
    EXPECT_EQ(card->thumbnail_label->image().size(), QSize(400, c.shown_h)) << c.w;
  }
  auto broken = card_for(tmp / "missing.png");
  EXPECT_EQ(broken->thumbnail_label->text(), "Failed to load screenshot");
}

// Cards closed while their pictures are still decoding: each decode ends without its card
// and hands its thumbnail to nobody, and the card after them still gets its own.
TEST_F(Card, ClosedWhileItsPictureDecodesIsLeftAlone) {
  const fs::path big = picture("big.png", 4000, 3000);
  for (int i = 0; i < 4; ++i) ScreenshotPreviewFrame(big.string(), {});  // closed at once
  auto last = card_for(big);
  EXPECT_EQ(last->thumbnail_label->image().size(), QSize(400, 300));
}

TEST_F(Card, DeleteOnlyEmitsWithTheCard) {
  auto card = card_for(picture("a.png", 40, 30));
  QSignalSpy deleted(card.get(), &ScreenshotPreviewFrame::deleted);
  click(clickory::testing::button_with_text(card.get(), "🗑️ Delete"));
  ASSERT_EQ(deleted.count(), 1);
  EXPECT_EQ(deleted[0][0].value<ScreenshotPreviewFrame*>(), card.get());
  EXPECT_TRUE(fs::exists(tmp / "a.png"));
}

// The editor seam: an editor that rewrites the file (or not) and ends as told.
struct EditorCase {
  const char* label;
  int result;
  bool edited;
  bool rewrite;
  bool throws;
  bool card_edited;
};

class CardEditor : public Card, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(CardEditor, ReloadsAndMarksOnlyAfterASavedEdit) {
  const EditorCase& c = GetParam();
  fs::path image = picture("a.png", 40, 30, 255);
  auto card = card_for(image);
  QRgb before = card->thumbnail_label->image().pixel(0, 0);
  ScreenshotPreviewFrame::set_editor_launcher([&](const QString& path, QWidget* parent) {
    EXPECT_EQ(path.toStdString(), image.string());
    EXPECT_EQ(parent, card.get());
    if (c.rewrite) clickory::testing::write_solid_png(image, 80, 30, 0, 0, 255);
    if (c.throws) throw std::runtime_error("editor broke");
    return EditorOutcome{c.result, c.edited};
  });
  QSignalSpy edits(card.get(), &ScreenshotPreviewFrame::edited);
  click(clickory::testing::button_with_text(card.get(), "✏️ Edit Image"));
  EXPECT_TRUE(console.contains("[EDIT] Opening image editor for: " + image.string()));
  EXPECT_EQ(card->is_edited, c.card_edited);
  EXPECT_EQ(edits.count(), c.card_edited ? 1 : 0);
  QImage shown = card->thumbnail_label->image();
  if (c.card_edited) {
    EXPECT_EQ(shown.size(), QSize(400, 150));
    EXPECT_EQ(qBlue(shown.pixel(0, 0)), 255);
    EXPECT_EQ(card->status_label->text(), "✓ Edited | ✓ Marked for export");
    EXPECT_TRUE(console.contains("[EDIT] Screenshot reloaded and marked as edited"));
  } else {
    EXPECT_EQ(shown.pixel(0, 0), before);
    EXPECT_EQ(card->status_label->text(), "Not edited");
  }
  if (c.throws) {
    EXPECT_TRUE(console.contains("[EDIT] ERROR: std::runtime_error: editor broke"));
  } else {
    EXPECT_TRUE(console.contains("[EDIT] Dialog result: " + std::to_string(c.result) +
                                 ", edited: " + (c.edited ? "True" : "False")));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CardEditor,
                         ::testing::Values(EditorCase{"Saved", 1, true, true, false, true},
                                           EditorCase{"Cancelled", 0, false, false, false, false},
                                           EditorCase{"AcceptedWithoutSave", 1, false, false, false, false},
                                           EditorCase{"Failed", 0, false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Card, CheckMarkIsPaintedWhiteOnTheGreenIndicatorOnlyWhenChecked) {
  auto card = card_for(picture("a.png", 40, 30));
  card->show();
  CustomCheckBox* box = card->mark_checkbox;
  QRect r = clickory::testing::indicator_rect(box);
  ASSERT_EQ(r.size(), QSize(28, 28));  // 24 inside a 2-pixel border
  QPoint tick(r.x() + static_cast<int>(0.45 * r.width()), r.y() + static_cast<int>(0.7 * r.height()) - 1);
  QPoint plain(r.x() + r.width() / 2, r.y() + 4);
  QImage checked = box->grab().toImage();
  EXPECT_EQ(checked.pixelColor(tick), QColor(255, 255, 255));
  EXPECT_EQ(checked.pixelColor(plain), QColor("#28a745"));
  box->setChecked(false);
  QImage unchecked = box->grab().toImage();
  EXPECT_EQ(unchecked.pixelColor(tick), QColor(255, 255, 255));  // the white box itself
  EXPECT_NE(unchecked.pixelColor(tick.x(), tick.y() - 8), QColor("#28a745"));
}

}  // namespace
}  // namespace clickory::modern
