#include <QPushButton>
#include <QThreadPool>
#include <QtTest/QTest>
#include <future>
#include <memory>

#include "editor_fixture.h"
#include "modern/gui/qt_image_editor_sensitive.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

const QString FIND = "\U0001F50D Find Sensitive Text";
const std::array<int, 3> BLACK{0, 0, 0}, WHITE_RGB{255, 255, 255};

redact::Hit hit_at(int x, int y, int width, int height) {
  return {redact::HitKind::email, {x, y, width, height}};
}

// A search that waits until the test lets it finish, so the test sees the busy state and
// works in the window meanwhile.
class HeldSearch {
 public:
  TextSearch search(std::vector<redact::Hit> hits) {
    return [hits, gate = gate_, seen = seen_](const RgbImage& picture) {
      seen->set_value(picture.width * 10000 + picture.height);
      gate.wait();
      return hits;
    };
  }
  void release() { opened_.set_value(); }
  int picture_size() { return seen_->get_future().get(); }

 private:
  std::promise<void> opened_;
  std::shared_future<void> gate_ = opened_.get_future().share();
  std::shared_ptr<std::promise<int>> seen_ = std::make_shared<std::promise<int>>();
};

// The editor shown and active, so that its keys answer as they do for the user.
class FindSensitiveText : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    show_active_editor();
  }
  void find_and_wait(const TextSearch& search) {
    editor->set_text_search(search);
    find_button(editor.get(), FIND)->click();
    wait_for_search();
  }
  void wait_for_search() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->finding_text(); }, 10000));
  }
  QString status() const { return editor->status_label()->text(); }
  std::vector<QRect> rects() const {
    std::vector<QRect> out;
    for (const Shape& s : canvas()->shapes()) out.push_back(s.rect);
    return out;
  }
};

// The search runs while the window goes on; each hit then becomes a Redact shape, all of them
// one step of undo, removable one by one, and only the save covers anything in the file.
TEST_F(FindSensitiveText, ProposesARedactionPerHitAsOneStepAndOnlySaveCovers) {
  const std::string before = read_bytes(shot_path());
  HeldSearch held;
  editor->set_text_search(
      held.search({hit_at(10, 10, 40, 12), hit_at(60, 50, 50, 12), hit_at(120, 100, 60, 14)}));
  QPushButton* button = find_button(editor.get(), FIND);
  EXPECT_EQ(button->toolTip().right(8), "(Ctrl+F)");
  button->click();
  EXPECT_EQ(held.picture_size(), 200 * 10000 + 150);
  EXPECT_TRUE(editor->finding_text());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), "\U0001F50D Finding\u2026");
  EXPECT_EQ(status(), "Looking for sensitive text\u2026");
  choose("Rectangle");  // the window is not blocked meanwhile
  drag(canvas(), {{150, 10}, {190, 40}});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  held.release();
  wait_for_search();
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), FIND);
  EXPECT_EQ(status(), "3 items found");
  ASSERT_EQ(canvas()->shapes().size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(canvas()->shapes()[i].type, ShapeType::redact);
    EXPECT_EQ(canvas()->shapes()[i].color, QColor(0, 0, 0));
  }
  EXPECT_EQ(rects()[2], QRect(60, 50, 50, 12));
  EXPECT_EQ(canvas()->pixmap().pixel(80, 55), qRgb(0, 0, 0));
  EXPECT_EQ(read_bytes(shot_path()), before) << "nothing covered in the file before the save";

  canvas()->undo();  // the three proposals in one step
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->pixmap().pixel(80, 55), qRgb(255, 255, 255));
  canvas()->redo();
  ASSERT_EQ(canvas()->shapes().size(), 4u);

  choose("Move - Click and drag shapes");  // the user keeps the middle one visible
  click_at(canvas(), {80, 55});
  QTest::keyClick(editor.get(), Qt::Key_Delete);
  ASSERT_EQ(canvas()->shapes().size(), 3u);
  ASSERT_TRUE(save());
  const PillowView view =
      read_with_pillow(shot_path(), {{10, 10}, {49, 21}, {80, 55}, {150, 105}, {179, 113}});
  EXPECT_EQ(view.pixels[0], BLACK);
  EXPECT_EQ(view.pixels[1], BLACK);
  EXPECT_EQ(view.pixels[2], WHITE_RGB);
  EXPECT_EQ(view.pixels[3], BLACK);
  EXPECT_EQ(view.pixels[4], BLACK);
}

struct OutcomeCase {
  const char* name;
  std::function<std::vector<redact::Hit>()> search;
  QString status;
  std::size_t shapes;
  QString box;  // the message box's text, empty when none is shown
};

class SearchOutcome : public FindSensitiveText,
                      public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SearchOutcome, IsToldOnceAndProposesOnlyInsideThePicture) {
  const OutcomeCase& c = GetParam();
  std::shared_ptr<ModalSeen> seen;
  if (!c.box.isEmpty()) seen = answer_message_box(0x00000400 /* Ok */);
  find_and_wait([search = c.search](const RgbImage&) { return search(); });
  EXPECT_EQ(status(), c.status);
  EXPECT_EQ(canvas()->shapes().size(), c.shapes);
  if (c.box.isEmpty()) return;
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Find Sensitive Text");
  EXPECT_EQ(seen->text, c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, SearchOutcome,
    ::testing::Values(
        OutcomeCase{
            "nothing", [] { return std::vector<redact::Hit>{}; }, "No sensitive text found", 0, {}},
        OutcomeCase{
            "one_inside_one_beyond_the_picture",
            [] {
              return std::vector<redact::Hit>{hit_at(190, 140, 30, 20), hit_at(300, 10, 20, 10)};
            },
            "1 item found",
            1,
            {}},
        OutcomeCase{"model_missing",
                    []() -> std::vector<redact::Hit> {
                      throw redact::FinderError(
                          "The text model /nowhere/eng.traineddata is missing.");
                    },
                    "Sensitive text could not be searched for.", 0,
                    "The text model /nowhere/eng.traineddata is missing."},
        OutcomeCase{
            "picture_too_large",
            []() -> std::vector<redact::Hit> { throw redact::PictureTooLarge("too large"); },
            "This picture is too large to be searched for sensitive text.",
            0,
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Closed before the search is done: its result goes nowhere and the shot stays as it was.
TEST_F(FindSensitiveText, AResultForAClosedEditorIsDropped) {
  const std::string before = read_bytes(shot_path());
  HeldSearch held;
  editor->set_text_search(held.search({hit_at(10, 10, 40, 12)}));
  QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(held.picture_size(), 200 * 10000 + 150);
  EXPECT_TRUE(editor->finding_text());
  editor.reset();
  held.release();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(read_bytes(shot_path()), before);
}

}  // namespace
}  // namespace clickory::modern::testing
