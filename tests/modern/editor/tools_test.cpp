// Redact, Pixelate, Crop and the numbered step markers, read back from the saved PNG by
// Pillow, and the resolution the editor's files declare.
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QtTest/QTest>
#include <chrono>
#include <fstream>
#include <sstream>

#include "editor_fixture.h"
#include "modern/gui/qt_image_editor_step_marker.h"
#include "modern/gui/qt_image_editor_steps.h"
#include "modern/gui/qt_preview_card.h"
#include "modern/gui/qt_preview_edit.h"
#include "support/console_capture.h"
#include "support/host_program.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

// Mid-range noise: no pixel is black, white or the colour of another by accident, so a
// covered pixel that kept its value shows.
void write_noise(const fs::path& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(
          x, y, qRgb(20 + random.bounded(216), 20 + random.bounded(216), 20 + random.bounded(216)));
  ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

using clickory::testing::host_path;

// Runs a Python script with Pillow and gives its output, failing the test when it fails.
std::string run_python(const char* script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  std::string out = clickory::testing::run_host_program(argv, &status);
  EXPECT_EQ(status, 0) << script;
  return out;
}

// How Pillow sees a covered area of the saved file beside the original: the pixels of the
// area that kept their old value, the pixels outside it that changed, and, in blocks laid
// out as Pixelate lays them, the blocks of more than one colour and those whose colour one
// of their old pixels had.
struct CoverView {
  int kept = -1, changed_outside = -1, mixed_blocks = -1, blocks_of_an_old_colour = -1;
};

const char* COVER_SCRIPT = R"(
import sys
from PIL import Image
saved = Image.open(sys.argv[1]).convert('RGB').load()
old_image = Image.open(sys.argv[2]).convert('RGB')
old = old_image.load()
x, y, w, h, block = map(int, sys.argv[3:8])
inside = lambda i, j: x <= i < x + w and y <= j < y + h
kept = sum(saved[i, j] == old[i, j] for j in range(y, y + h) for i in range(x, x + w))
changed = sum(saved[i, j] != old[i, j] for j in range(old_image.height) for i in range(old_image.width)
              if not inside(i, j))
def edges(start, length):
    n = max(1, length // block)
    return [start + k * block for k in range(n)] + [start + length]
mixed = of_old = 0
xs, ys = edges(x, w), edges(y, h)
for top, bottom in zip(ys, ys[1:]):
    for left, right in zip(xs, xs[1:]):
        cells = [(i, j) for j in range(top, bottom) for i in range(left, right)]
        colours = {saved[c] for c in cells}
        mixed += len(colours) > 1
        of_old += bool(colours & {old[c] for c in cells})
print(kept, changed, mixed, of_old)
)";

CoverView read_cover(const fs::path& saved, const fs::path& original, const QRect& area) {
  std::istringstream out(run_python(
      COVER_SCRIPT,
      {host_path(saved), host_path(original), std::to_string(area.x()), std::to_string(area.y()),
       std::to_string(area.width()), std::to_string(area.height()), "16"}));
  CoverView view;
  out >> view.kept >> view.changed_outside >> view.mixed_blocks >> view.blocks_of_an_old_colour;
  return view;
}

struct CoverCase {
  const char* name;
  const char* tool;
  QPoint from, to;
  QRect covered;  // in the 200 x 150 picture
};

class Cover : public EditorTest, public ::testing::WithParamInterface<CoverCase> {
 protected:
  void SetUp() override {
    write_noise(dir / "original.png", {200, 150});
    fs::copy_file(dir / "original.png", shot_path());
    editor = std::make_unique<ImageEditorDialog>(shot());
  }
};

// Nothing of the old pixels survives in the file: every pixel of the area has a new value,
// nothing outside it changed, and each block of a pixelation is of one colour that none of
// its old pixels had.
TEST_P(Cover, NoCoveredPixelKeepsItsValueInTheSavedPng) {
  const CoverCase& c = GetParam();
  choose(c.tool);
  drag(canvas(), {c.from, (c.from + c.to) / 2, c.to});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  ASSERT_TRUE(save());
  const CoverView view = read_cover(shot_path(), dir / "original.png", c.covered);
  EXPECT_EQ(view.kept, 0);
  EXPECT_EQ(view.changed_outside, 0);
  if (std::string(c.tool) == "Pixelate") {
    EXPECT_EQ(view.mixed_blocks, 0);
    EXPECT_EQ(view.blocks_of_an_old_colour, 0);
  } else {
    const PillowView pixels =
        read_with_pillow(shot_path(), {c.covered.topLeft(), c.covered.bottomRight()});
    for (const auto& rgb : pixels.pixels) EXPECT_EQ(rgb, (std::array<int, 3>{0, 0, 0}));
  }
  // nothing of the picture went into a sidecar
  EXPECT_FALSE(fs::exists(dir / "shot.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, Cover,
    ::testing::Values(
        CoverCase{"redact", "Redact", {40, 30}, {140, 110}, QRect(40, 30, 100, 80)},
        CoverCase{"redact_dragged_up_left", "Redact", {140, 110}, {40, 30}, QRect(40, 30, 100, 80)},
        CoverCase{"redact_leaving_the_picture",
                  "Redact",
                  {150, 100},
                  {260, 230},
                  QRect(150, 100, 50, 50)},
        CoverCase{"redact_whole_picture", "Redact", {-20, -20}, {260, 230}, QRect(0, 0, 200, 150)},
        CoverCase{"pixelate", "Pixelate", {40, 30}, {140, 110}, QRect(40, 30, 100, 80)},
        CoverCase{"pixelate_narrow", "Pixelate", {10, 10}, {22, 140}, QRect(10, 10, 12, 130)},
        CoverCase{"pixelate_leaving_the_picture",
                  "Pixelate",
                  {150, 100},
                  {260, 230},
                  QRect(150, 100, 50, 50)},
        CoverCase{
            "pixelate_whole_picture", "Pixelate", {-20, -20}, {260, 230}, QRect(0, 0, 200, 150)}),
    [](const auto& info) { return std::string(info.param.name); });

// `shot` replaced by a copy of `original`. MinGW's copy_file refuses to overwrite ("File
// exists") whatever the options, so the old shot goes first.
void copy_over(const fs::path& original, const fs::path& shot) {
  fs::remove(shot);
  fs::copy_file(original, shot);
}

// Covers are shapes like the others until the picture is saved: moved, undone and redone,
// the pixels under them coming back from the untouched base image.
TEST_F(EditorTest, CoversMoveUndoAndRedoLikeShapes) {
  write_noise(dir / "original.png", {200, 150});
  copy_over(dir / "original.png", shot_path());
  editor = std::make_unique<ImageEditorDialog>(shot());
  const QImage base = canvas()->pixmap().copy();
  for (const char* tool : {"Redact", "Pixelate"}) {
    choose(tool);
    drag(canvas(), {{20, 20}, {60, 60}});
  }
  ASSERT_EQ(canvas()->shapes().size(), 2u);
  choose("Move");
  drag(canvas(), {{30, 30}, {60, 40}, {130, 50}});  // the pixelation lies on top
  EXPECT_EQ(canvas()->shapes()[1].rect, QRect(120, 40, 40, 40));
  EXPECT_EQ(canvas()->pixmap().pixel(25, 25), qRgb(0, 0, 0));
  EXPECT_EQ(canvas()->pixmap().pixel(100, 100), base.pixel(100, 100));
  canvas()->undo();
  canvas()->undo();
  EXPECT_EQ(canvas()->pixmap(), base);
  canvas()->redo();
  EXPECT_EQ(canvas()->pixmap().pixel(25, 25), qRgb(0, 0, 0));
}

// A 12-point text at the default width is 16 pixels high, the screen's 96 dpi, and the file
// declares that resolution.
TEST_F(EditorTest, TextIsPaintedAtItsWrittenSizeAndTheFileDeclares96Dpi) {
  // a shot as older versions wrote it, declaring 25.4 dpi
  QImage old(200, 150, QImage::Format_RGB32);
  old.fill(Qt::white);
  old.setDotsPerMeterX(1000);
  old.setDotsPerMeterY(1000);
  ASSERT_TRUE(old.save(shot()));
  editor = std::make_unique<ImageEditorDialog>(shot());
  choose("Text");
  answer_text_dialog("HH");
  click_at(canvas(), {20, 100});
  ASSERT_EQ(canvas()->shapes().size(), 1u);
  EXPECT_EQ(canvas()->shapes()[0].size, 12);
  ASSERT_TRUE(save());
  const std::string out = run_python(
      "import sys\n"
      "from PIL import Image, ImageChops\n"
      "im = Image.open(sys.argv[1])\n"
      "print(*(round(v) for v in im.info['dpi']))\n"
      "box = ImageChops.difference(im.convert('RGB'), Image.new('RGB', im.size, "
      "'white')).getbbox()\n"
      "print(box[3] - box[1])\n",
      {host_path(shot_path())});
  std::istringstream in(out);
  int dpi_x = 0, dpi_y = 0, ink_height = 0;
  in >> dpi_x >> dpi_y >> ink_height;
  EXPECT_EQ(dpi_x, 96);
  EXPECT_EQ(dpi_y, 96);
  // the capitals of a 16-pixel font; at the 25.4 dpi of older files they were 3 pixels high
  EXPECT_GE(ink_height, 10);
  EXPECT_LE(ink_height, 16);
}

TEST_F(EditorTest, CropCutsThePictureAndItsShapesAndUndoBringsItBack) {
  write_noise(dir / "original.png", {200, 150});
  copy_over(dir / "original.png", shot_path());
  editor = std::make_unique<ImageEditorDialog>(shot());
  const QImage base = canvas()->pixmap().copy();
  choose("Redact");
  drag(canvas(), {{100, 80}, {120, 100}});
  choose("Crop");
  drag(canvas(), {{30, 20}, {80, 60}, {130, 100}});
  ASSERT_EQ(canvas()->pending_crop(), QRect(30, 20, 100, 80));
  QTest::keyClick(editor.get(), Qt::Key_Return);
  EXPECT_EQ(canvas()->picture_size(), QSize(100, 80));
  EXPECT_EQ(canvas()->size(), QSize(100, 80));
  EXPECT_FALSE(canvas()->pending_crop());
  // positions now count from the kept area's corner
  EXPECT_EQ(canvas()->to_picture(QPointF(5, 5)), QPoint(35, 25));
  canvas()->undo();
  EXPECT_EQ(canvas()->picture_size(), QSize(200, 150));
  canvas()->redo();
  ASSERT_TRUE(save());
  const PillowView view = read_with_pillow(shot_path(), {{0, 0}, {99, 79}, {75, 65}});
  EXPECT_EQ(view.width, 100);
  EXPECT_EQ(view.height, 80);
  ASSERT_EQ(view.pixels.size(), 3u);
  const QColor corner = base.pixelColor(30, 20), far = base.pixelColor(129, 99);
  EXPECT_EQ(view.pixels[0], (std::array<int, 3>{corner.red(), corner.green(), corner.blue()}));
  EXPECT_EQ(view.pixels[1], (std::array<int, 3>{far.red(), far.green(), far.blue()}));
  EXPECT_EQ(view.pixels[2], (std::array<int, 3>{0, 0, 0}));  // the redaction, cut with the picture
}

struct CropRefusal {
  const char* name;
  QPoint from, to;
  const char* message;
};

class CropRefused : public EditorTest, public ::testing::WithParamInterface<CropRefusal> {};

TEST_P(CropRefused, SaysWhyAndKeepsThePicture) {
  const CropRefusal& c = GetParam();
  clickory::testing::ConsoleCapture console;
  choose("Crop");
  drag(canvas(), {c.from, c.to});
  find_button(editor.get(), "\u2702 Apply Crop")->click();
  EXPECT_EQ(canvas()->picture_size(), QSize(200, 150));
  EXPECT_TRUE(canvas()->shapes().empty());
  EXPECT_EQ(editor->status_label()->text(), c.message);
  EXPECT_TRUE(console.contains(std::string("[EDIT] ") + c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Areas, CropRefused,
    ::testing::Values(
        CropRefusal{"zero_width",
                    {50, 20},
                    {50, 120},
                    "Nothing was cropped: the chosen area has no width or no height."},
        CropRefusal{"zero_height",
                    {20, 50},
                    {120, 50},
                    "Nothing was cropped: the chosen area has no width or no height."},
        CropRefusal{"outside",
                    {220, 160},
                    {300, 260},
                    "Nothing was cropped: the chosen area lies outside the picture."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- numbered step markers ----

std::string sidecar_member(const fs::path& json, const char* member) {
  return run_python(
      "import json, sys\n"
      "print(json.dumps(json.load(open(sys.argv[1])).get(sys.argv[2])))\n",
      {host_path(json), member});
}

class StepMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.png", "b.png"}) write_image(dir / name, {200, 150});
  }
  QString shot(const char* name) const { return QString::fromStdString((dir / name).string()); }

  // Opens the editor on `name` after the shots `before`, places markers at `clicks`, saves.
  std::vector<int> mark(const char* name, const QStringList& before,
                        const std::vector<QPoint>& clicks, int* next_at_start = nullptr) {
    ImageEditorDialog editor(shot(name));
    editor.set_previous_shots(before);
    if (next_at_start) *next_at_start = editor.step_spin()->value();
    find_button(&editor, "Step marker")->click();
    for (QPoint p : clicks) click_at(editor.canvas(), p);
    auto seen = answer_message_box(QMessageBox::Ok);
    find_button(&editor, "\U0001F4BE Save Changes")->click();
    EXPECT_TRUE(seen->answered);
    return editor.canvas()->step_numbers();
  }

  clickory::testing::TempDir dir;
};

TEST_F(StepMarkers, CountAcrossTheShotsOfAReviewAndAfterAReopen) {
  int next = 0;
  EXPECT_EQ(mark("a.png", {}, {{40, 40}, {120, 40}}, &next), (std::vector<int>{1, 2}));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(sidecar_member(dir / "a.json", "step_markers"), "[1, 2]\n");
  EXPECT_EQ(mark("b.png", {shot("a.png")}, {{60, 60}}, &next), (std::vector<int>{3}));
  EXPECT_EQ(next, 3);
  // reopened: the markers saved into the picture count, though they are pixels now
  EXPECT_EQ(mark("b.png", {shot("a.png")}, {{120, 100}}, &next), (std::vector<int>{4}));
  EXPECT_EQ(next, 4);
  EXPECT_EQ(sidecar_member(dir / "b.json", "step_markers"), "[3, 4]\n");
  mark("a.png", {}, {}, &next);
  EXPECT_EQ(next, 3);

  // a filled red disc with its number in white, read by Pillow
  const PillowView view = read_with_pillow(dir / "a.png", {{40 - 12, 40}, {40, 40 - 12}, {80, 80}});
  ASSERT_EQ(view.pixels.size(), 3u);
  EXPECT_TRUE(near(view.pixels[0], RED));
  EXPECT_TRUE(near(view.pixels[1], RED));
  EXPECT_TRUE(near(view.pixels[2], WHITE));
  const std::string white_in_disc = run_python(
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "print(sum(im.getpixel((x, y)) == (255, 255, 255) for x in range(30, 51) for y in range(30, "
      "51)))\n",
      {host_path(dir / "a.png")});
  EXPECT_GT(std::stoi(white_in_disc), 10);
}

TEST_F(StepMarkers, TheUserChoosesTheNextNumber) {
  ImageEditorDialog editor(shot("a.png"));
  find_button(&editor, "Step marker")->click();
  click_at(editor.canvas(), {40, 40});
  editor.step_spin()->setValue(10000);
  click_at(editor.canvas(), {120, 80});
  EXPECT_EQ(editor.canvas()->step_numbers(), (std::vector<int>{1, 10000}));
  EXPECT_EQ(editor.step_spin()->value(), 10001);
  // five digits still fit the disc: nothing white outside it
  const QImage& picture = editor.canvas()->pixmap();
  const int r = step_marker_radius(3);
  for (int x = 120 - r - 6; x <= 120 + r + 6; ++x)
    EXPECT_EQ(picture.pixelColor(x, 80 - r - 4), Qt::white);
  // undo gives the number back
  editor.canvas()->undo();
  EXPECT_EQ(editor.step_spin()->value(), 2);
}

TEST_F(StepMarkers, AThousandMarkersAreNumberedAndKept) {
  ImageEditorDialog editor(shot("a.png"));
  find_button(&editor, "Step marker")->click();
  for (int i = 0; i < 1000; ++i) click_at(editor.canvas(), {(i * 7) % 200, (i * 13) % 150});
  EXPECT_EQ(editor.step_spin()->value(), 1001);
  auto seen = answer_message_box(QMessageBox::Ok);
  find_button(&editor, "\U0001F4BE Save Changes")->click();
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(run_python("import json, sys\nm = json.load(open(sys.argv[1]))['step_markers']\n"
                       "print(len(m), m[0], m[-1])\n",
                       {host_path(dir / "a.json")}),
            "1000 1 1000\n");
}

// A sidecar that is no JSON object is never overwritten: the numbers start at 1, a console
// line says why, and the picture and the sidecar stay as they were saved and found.
TEST_F(StepMarkers, UnreadableOrUnwritableSidecarsCostALineAndNothingElse) {
  std::ofstream(dir / "a.json") << "[1, 2, 3]";
  std::ofstream(dir / "b.json") << "{\"extracted_text\": \"Log in\", \"step_markers\": \"many\"}";
  clickory::testing::ConsoleCapture console;
  int next = 0;
  EXPECT_EQ(mark("b.png", {shot("a.png")}, {{40, 40}}, &next), (std::vector<int>{1}));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(console.lines_starting("[EDIT] Step markers of this shot ignored: ").size(), 2u);
  // b's sidecar is an object with a bad member: that member is replaced, the text kept
  EXPECT_EQ(sidecar_member(dir / "b.json", "step_markers"), "[1]\n");
  EXPECT_EQ(sidecar_member(dir / "b.json", "extracted_text"), "\"Log in\"\n");
  console.clear();
  mark("a.png", {}, {{40, 40}});
  EXPECT_EQ(read_bytes(dir / "a.json"), "[1, 2, 3]");
  EXPECT_EQ(console.lines_starting("[EDIT] ERROR: could not keep the step markers: ").size(), 1u);
  const PillowView view = read_with_pillow(dir / "a.png", {{40 - 12, 40}});
  ASSERT_EQ(view.pixels.size(), 1u);
  EXPECT_TRUE(near(view.pixels[0], RED));  // the picture itself was saved
}

// Opened from a card of the review screen, the editor counts on from the shots before that
// card, in the screen's order, and from none after it.
TEST_F(StepMarkers, RunOnFromTheShotsBeforeTheCardOnTheReviewScreen) {
  const auto start =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) -
      std::chrono::hours(1);
  const fs::path review = dir / "review";
  fs::create_directory(review);
  int offset = 0;
  for (const char* name : {"screenshot_1.png", "screenshot_2.png", "screenshot_3.png"}) {
    write_image(review / name, {120, 90});
    fs::last_write_time(review / name,
                        std::chrono::file_clock::from_sys(start + std::chrono::seconds(++offset)));
  }
  std::ofstream(review / "screenshot_1.json") << R"({"step_markers": [1, 2]})";
  std::ofstream(review / "screenshot_3.json") << R"({"step_markers": [7]})";
  QtPreviewEditScreen screen(review.string(), start);
  screen.finish_loading();
  ASSERT_EQ(screen.screenshot_frames.size(), 3u);
  ScreenshotPreviewFrame* second = screen.screenshot_frames[1];
  const QString path = QString::fromStdString(second->screenshot_path);
  ASSERT_TRUE(path.endsWith("screenshot_2.png"));
  EXPECT_EQ(previous_review_shots(second, path),
            QStringList{QString::fromStdString((review / "screenshot_1.png").string())});
  ImageEditorDialog editor(path, second);
  EXPECT_EQ(editor.step_spin()->value(), 3);
  // outside a review screen nothing comes before a shot
  EXPECT_TRUE(previous_review_shots(nullptr, path).isEmpty());
}

}  // namespace
}  // namespace clickory::modern::testing
