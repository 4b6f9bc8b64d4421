// The review action as the user meets it, on the private X desktop: the real main window starts
// a desktop session on a real window, XTest clicks give shots, Preview & Edit opens the review
// screen, a description is typed, one shot is unmarked, the other annotated in the image
// editor, and the Word report written through the main window is read back with python-docx
// and the annotated picture with Pillow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chooser_fixture.h"
#include "editor_test_support.h"
#include "modern/gui/qt_image_editor.h"
#include "modern/gui/qt_launcher.h"
#include "modern/gui/qt_preview_edit.h"
#include "preview_test_support.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"
#include "util/export_test_support.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::TestWindow;
using testing::answer_message_box;
using testing::answer_modal;
using testing::ModalSeen;

// The main window's button whose text holds `part`.
QPushButton* main_button(QWidget* window, const QString& part) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text().contains(part)) return b;
  ADD_FAILURE() << "no button with " << part.toStdString();
  return nullptr;
}

size_t count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

class ReviewAction : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<clickory::testing::ScopedEnv>("HOME", dir.path().string());
    // The descriptions here are the user's alone: no caption of the press stands before them.
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::ofstream(dir.path() / "ui_config.json") << R"({"step_captions": false})";
    captures = dir.path() / "captures";
    window.capture_dir_input->setText(QString::fromStdString(captures.string()));
    window.report_name_input->setText(QString::fromStdString((dir.path() / "review").string()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    // The session thread the window started returns once its listeners are stopped.
    clickory::testing::end_listening_session();
    std::filesystem::current_path(old_cwd);
  }

  // Starts desktop mode from the window on a plain blue window and clicks in it until `shots`
  // shots were saved; returns the saved paths.
  std::vector<std::string> capture_shots(size_t shots) {
    const std::string title = "Review subject";
    target = std::make_unique<TestWindow>(clickory::testing::WindowSpec{.title = title,
                                                                        .x = 40,
                                                                        .y = 80,
                                                                        .width = 400,
                                                                        .height = 300,
                                                                        .colour = 0x2255aa,
                                                                        .pid = 1});
    QTest::mouseClick(main_button(&window, "Desktop Mode"), Qt::LeftButton);
    driver.choose(driver.wait_for_chooser(), title);
    EXPECT_TRUE(console.wait_for_line("[INFO] Starting global input listeners."));
    int x = 0, y = 0;
    clickory::testing::client_centre(target->id(), x, y);
    // The listeners may still be getting ready just after they report their start: clicks,
    // each somewhere else, until enough shots are saved. A press the listeners took has its
    // shot a second later, however long that takes under load, before the next click; one
    // they missed is tried again, so that no late shot comes on top of those counted.
    constexpr const char* kSaved = "[SCREENSHOT] Saved: ";
    constexpr const char* kPress = "[MOUSE] Click at";
    auto saved_count = [&] { return console.lines_starting(kSaved).size(); };
    for (int attempt = 0; attempt < 20 && saved_count() < shots; ++attempt) {
      const size_t pressed = console.lines_starting(kPress).size();
      clickory::testing::click_at(x - 60 + attempt * 9, y + 40 - attempt * 5);
      if (console.wait_until([&](auto& l) { return count_starting(l, kPress) > pressed; },
                             std::chrono::milliseconds(1500)))
        console.wait_until(
            [&](auto& l) { return count_starting(l, kSaved) >= count_starting(l, kPress); },
            std::chrono::seconds(20));
    }
    std::vector<std::string> saved;
    for (const auto& line : console.lines_starting("[SCREENSHOT] Saved: "))
      saved.push_back(line.substr(std::string("[SCREENSHOT] Saved: ").size()));
    shots_taken = saved.size();
    return saved;
  }

  // Presses Preview & Edit, lets `act` work on the review screen once its thumbnails are in,
  // then presses `export_button`; returns the box the main window showed afterwards.
  ModalSeen review(const std::function<void(QtPreviewEditScreen&)>& act,
                   const QString& export_button) {
    std::shared_ptr<ModalSeen> result;
    auto screen_seen = answer_modal([&](QWidget* modal, ModalSeen& seen) {
      auto* screen = qobject_cast<QtPreviewEditScreen*>(modal);
      if (!screen) return false;
      seen.title = screen->windowTitle();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->thumbnails_pending(); }, 20000));
      EXPECT_EQ(screen->screenshot_frames.size(), shots_taken);
      if (screen->screenshot_frames.size() >= 2) act(*screen);
      result = answer_message_box(QMessageBox::Ok);
      QTest::mouseClick(clickory::testing::button_with_text(screen, export_button), Qt::LeftButton);
      return true;
    });
    // Blocks through the wait, the review screen and the box after the export.
    QTest::mouseClick(main_button(&window, "Preview"), Qt::LeftButton);
    EXPECT_TRUE(screen_seen->answered) << "the review screen did not open";
    EXPECT_EQ(screen_seen->title, "Clickory - Preview & Edit Screenshots");
    return result ? *result : ModalSeen{};
  }

  // The written report as python-docx reads it.
  struct Report {
    std::vector<std::string> texts;
    size_t pictures = 0;
    bool edited_note = false;
    bool has(const std::string& text) const {
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool has_containing(const std::string& part) const {
      return std::any_of(texts.begin(), texts.end(),
                         [&](auto& t) { return t.find(part) != std::string::npos; });
    }
  };
  Report read_report() const {
    Report report;
    EXPECT_TRUE(fs::exists(report_path()));
    if (!fs::exists(report_path())) return report;
    const nlohmann::json document = clickory::testing::read_docx(report_path());
    for (const auto& p : document["paragraphs"]) {
      report.texts.push_back(p["text"]);
      for (const auto& r : p["runs"]) {
        report.pictures += r["pictures"].size();
        report.edited_note |= r["text"] == "✓ Edited by user" && r["italic"] == true;
      }
    }
    return report;
  }
  fs::path report_path() const { return dir.path() / "review.docx"; }

  // RGB at `points` of the report's first embedded picture, as Pillow decodes it.
  std::vector<std::array<int, 3>> embedded_pixels(const std::vector<QPoint>& points) const {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", R"(import io, sys, zipfile
from PIL import Image
archive = zipfile.ZipFile(sys.argv[1])
media = sorted(n for n in archive.namelist() if n.startswith("word/media/"))
image = Image.open(io.BytesIO(archive.read(media[0]))).convert("RGB")
for x, y in zip(sys.argv[2::2], sys.argv[3::2]):
    print(*image.getpixel((int(x), int(y))))
)",
                                     report_path().string()};
    for (const QPoint& p : points) {
      argv.push_back(std::to_string(p.x()));
      argv.push_back(std::to_string(p.y()));
    }
    int status = -1;
    std::istringstream out(clickory::testing::run_program(argv, &status));
    EXPECT_EQ(status, 0);
    std::vector<std::array<int, 3>> pixels;
    std::array<int, 3> rgb;
    while (out >> rgb[0] >> rgb[1] >> rgb[2]) pixels.push_back(rgb);
    return pixels;
  }

  // The window as the X server shows it, kept in the build tree for a person to look at.
  static void save_picture(QWidget& shown, const std::string& name) {
    QCoreApplication::processEvents();
    const QRect client = shown.geometry();
    const QImage picture =
        shown.screen()
            ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
            .toImage();
    const char* binary = std::getenv("CLICKORY_BINARY_DIR");
    const fs::path folder = fs::path(binary ? binary : ".") / "test-artifacts" / "review";
    fs::create_directories(folder);
    picture.save(QString::fromStdString((folder / (name + ".png")).string()));
  }

  clickory::testing::TempDir dir;
  std::filesystem::path old_cwd;
  std::unique_ptr<clickory::testing::ScopedEnv> home;
  fs::path captures;
  clickory::testing::ConsoleCapture console{true};
  clickory::testing::ChooserDriver driver;
  QtMainWindow window;
  std::unique_ptr<TestWindow> target;
  size_t shots_taken = 0;
};

TEST_F(ReviewAction, AnnotatedDescribedShotGoesIntoTheWordReportAlone) {
  const auto shots = capture_shots(2);
  ASSERT_GE(shots.size(), 2u) << "the session saved too few shots";

  // In the annotated shot, points on the rectangle's top and left edges and one inside it.
  const QPoint from(30, 30), to(180, 110);
  const std::vector<QPoint> probes = {{105, 30}, {30, 70}, {105, 70}};
  const auto before = testing::read_with_pillow(shots[0], probes);
  ASSERT_EQ(before.pixels.size(), probes.size());
  ASSERT_FALSE(testing::near(before.pixels[0], Qt::red, 60)) << "the shot is red there already";

  std::shared_ptr<ModalSeen> editor_seen, saved_box;
  const ModalSeen result = review(
      [&](QtPreviewEditScreen& screen) {
        ScreenshotPreviewFrame* first = screen.screenshot_frames[0];
        EXPECT_EQ(first->screenshot_path, shots[0]);
        QTest::mouseClick(first->description_edit->viewport(), Qt::LeftButton);
        QTest::keyClicks(first->description_edit, "Opened the blue window");
        QTest::keyClick(first->description_edit, Qt::Key_Return);
        QTest::keyClicks(first->description_edit, "and looked around");
        clickory::testing::toggle(screen.screenshot_frames[1]->mark_checkbox);

        editor_seen = answer_modal([&](QWidget* modal, ModalSeen& seen) {
          auto* editor = qobject_cast<ImageEditorDialog*>(modal);
          if (!editor) return false;
          seen.title = editor->windowTitle();
          EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
          testing::find_button(editor, "Rectangle")->click();
          testing::drag(editor->canvas(), {from, (from + to) / 2, to});
          saved_box = answer_message_box(QMessageBox::Ok);
          QTest::mouseClick(testing::find_button(editor, "\U0001F4BE Save Changes"),
                            Qt::LeftButton);
          return true;
        });
        QTest::mouseClick(clickory::testing::button_with_text(first, "✏️ Edit Image"),
                          Qt::LeftButton);
        EXPECT_EQ(screen.stats_label->text(),
                  QString("Total: %1 screenshots | Marked: %2 | Edited: 1")
                      .arg(shots.size())
                      .arg(shots.size() - 1));
        save_picture(screen, "review_screen_after_edit");
      },
      "📄 Export Marked Only");

  ASSERT_TRUE(editor_seen && editor_seen->answered) << "the image editor did not open";
  ASSERT_TRUE(saved_box && saved_box->answered);
  EXPECT_EQ(saved_box->title, "Success");
  ASSERT_TRUE(result.answered) << "no box after the export";
  EXPECT_EQ(result.title, "Export Successful");
  EXPECT_EQ(
      result.text.toStdString(),
      "Successfully exported 1 marked screenshots with descriptions!\n" + report_path().string());

  // The annotation is in the picture on disk, in the editor's red.
  const auto after = testing::read_with_pillow(shots[0], probes);
  ASSERT_EQ(after.pixels.size(), probes.size());
  EXPECT_TRUE(testing::near(after.pixels[0], Qt::red, 40))
      << after.pixels[0][0] << "," << after.pixels[0][1];
  EXPECT_TRUE(testing::near(after.pixels[1], Qt::red, 40));
  EXPECT_EQ(after.pixels[2], before.pixels[2]) << "the rectangle is an outline";

  // The report: the one marked shot with its description and the edited note, and its
  // picture is the annotated one.
  const Report report = read_report();
  EXPECT_TRUE(report.has("Screenshot 1"));
  EXPECT_FALSE(report.has("Screenshot 2"));
  EXPECT_TRUE(report.has_containing("Total Screenshots: 1\nEdited Descriptions: 1"));
  EXPECT_TRUE(report.has("Description: ✓ Edited by user"));
  EXPECT_TRUE(report.edited_note);
  EXPECT_TRUE(report.has("Opened the blue window\nand looked around"));
  EXPECT_TRUE(report.has("File: " + fs::path(shots[0]).filename().string()));
  EXPECT_EQ(report.pictures, 1u);
  const auto embedded = embedded_pixels(probes);
  ASSERT_EQ(embedded.size(), probes.size());
  EXPECT_TRUE(testing::near(embedded[0], Qt::red, 40));
  EXPECT_EQ(embedded[2], before.pixels[2]);
}

TEST_F(ReviewAction, ExportAllTakesUnmarkedShotsWithoutDescriptions) {
  const auto shots = capture_shots(2);
  ASSERT_GE(shots.size(), 2u) << "the session saved too few shots";
  const ModalSeen result = review(
      [&](QtPreviewEditScreen& screen) {
        clickory::testing::toggle(screen.screenshot_frames[0]->mark_checkbox);
      },
      "📄 Export All");

  ASSERT_TRUE(result.answered) << "no box after the export";
  EXPECT_EQ(result.title, "Export Successful");
  EXPECT_EQ(result.text.toStdString(), "Successfully exported " + std::to_string(shots.size()) +
                                           " all screenshots with descriptions!\n" +
                                           report_path().string());
  const Report report = read_report();
  EXPECT_TRUE(report.has("Screenshot 1"));
  EXPECT_TRUE(report.has("Screenshot 2"));
  EXPECT_FALSE(report.has_containing("Description: "));
  EXPECT_EQ(report.pictures, shots.size());
}

}  // namespace
}  // namespace clickory::modern
