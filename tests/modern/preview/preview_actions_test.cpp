// What the user does on the screen: marks, descriptions, deletions, and the three exits.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextEdit>

#include "modern/gui/qt_preview_edit_animation.h"
#include "preview_fixture.h"
#include "util/custom_exporter.h"
#include "util/export_pictures.h"
#include "util/video_exporter.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;
using clickory::testing::answer_box;
using clickory::testing::BoxSeen;
using clickory::testing::button_with_text;
using clickory::testing::click;
using clickory::testing::ModalScript;

class ScreenActions : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    shot("a.png", 1, 64, 48, 250);
    shot("b.png", 2, 64, 48, 120);
    shot("c.png", 3, 64, 48, 10);
    screen = open();
  }
  QString stats() const { return screen->stats_label->text(); }
  void press(const char* text) { click(button_with_text(screen.get(), QString::fromUtf8(text))); }

  std::unique_ptr<QtPreviewEditScreen> screen;
};

TEST_F(ScreenActions, StatsFollowEveryAction) {
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 3 | Edited: 0");
  clickory::testing::toggle(screen->screenshot_frames[1]->mark_checkbox);
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 2 | Edited: 0");
  screen->screenshot_frames[0]->description_edit->setFocus();
  QTest::keyClicks(screen->screenshot_frames[0]->description_edit, "x");
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 2 | Edited: 1");
  press("✗ Deselect All");
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 0 | Edited: 1");
  EXPECT_TRUE(console.contains("[PREVIEW] Deselected all screenshots"));
  press("✓ Select All");
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 3 | Edited: 1");
  EXPECT_TRUE(console.contains("[PREVIEW] Selected all 3 screenshots"));
  {
    ModalScript script({answer_box(QMessageBox::Yes)});
    press("🗑️ Delete");  // the first card's
  }
  EXPECT_EQ(stats(), "Total: 2 screenshots | Marked: 2 | Edited: 0");
}

TEST_F(ScreenActions, DeleteAsksWithNoAsDefaultAndOnlyYesRemovesTheCard) {
  BoxSeen seen;
  {
    ModalScript script({answer_box(QMessageBox::No, &seen)});
    click(button_with_text(screen->screenshot_frames[1], "🗑️ Delete"));
  }
  EXPECT_EQ(seen.title, "Delete Screenshot");
  EXPECT_EQ(seen.text, "Are you sure you want to delete this screenshot?\n\nb.png");
  EXPECT_EQ(seen.default_button, QMessageBox::No);
  EXPECT_EQ(names(*screen), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  {
    ModalScript script({answer_box(QMessageBox::Yes)});
    click(button_with_text(screen->screenshot_frames[1], "🗑️ Delete"));
  }
  EXPECT_EQ(names(*screen), (std::vector<std::string>{"a.png", "c.png"}));
  EXPECT_TRUE(console.contains("[PREVIEW] Deleted screenshot: " + (captures / "b.png").string() +
                               " (moved into the fake trash)"));
  EXPECT_EQ(trash->trashed(), (std::vector<fs::path>{captures / "b.png"}));
  EXPECT_TRUE(fs::exists(trash->place_of(captures / "b.png"))) << "nothing is lost";
  EXPECT_EQ(names(*open()), (std::vector<std::string>{"a.png", "c.png"}))
      << "the shot does not come back";
}

// The description typed last goes with its picture into the trash, and nothing writes the
// sidecar back once both are gone.
TEST_F(ScreenActions, DeleteTakesTheSidecarAlong) {
  clickory::testing::write_bytes(captures / "a.json",
                                 R"({"extracted_text": "Left click on 'Save'"})");
  screen = open();
  screen->screenshot_frames[0]->description_edit->setFocus();
  QTest::keyClicks(screen->screenshot_frames[0]->description_edit, " typed");
  {
    ModalScript script({answer_box(QMessageBox::Yes)});
    click(button_with_text(screen->screenshot_frames[0], "🗑️ Delete"));
  }
  screen.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(trash->trashed(), (std::vector<fs::path>{captures / "a.png", captures / "a.json"}));
  EXPECT_FALSE(fs::exists(captures / "a.json"));
  EXPECT_NE(clickory::testing::read_bytes(trash->place_of(captures / "a.json")).find("typed"),
            std::string::npos);
}

// Without a trash the user is told so and asked again, No being the default; a trash that
// refuses, or a file another program removed, loses nothing and ends clearly.
TEST_F(ScreenActions, DeleteWithoutATrashAsksAgainAndARefusalKeepsTheShot) {
  trash->set_has_trash(false);
  BoxSeen seen;
  {
    ModalScript script({answer_box(QMessageBox::Yes), answer_box(QMessageBox::No, &seen)});
    click(button_with_text(screen->screenshot_frames[0], "🗑️ Delete"));
  }
  EXPECT_EQ(seen.title, "Delete Screenshot");
  EXPECT_EQ(seen.text,
            "This screenshot's folder has no trash, so a deleted screenshot cannot be restored.\n\n"
            "Delete a.png for good?");
  EXPECT_EQ(seen.default_button, QMessageBox::No);
  EXPECT_TRUE(fs::exists(captures / "a.png"));
  EXPECT_EQ(names(*screen), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  {
    ModalScript script({answer_box(QMessageBox::Yes), answer_box(QMessageBox::Yes)});
    click(button_with_text(screen->screenshot_frames[0], "🗑️ Delete"));
  }
  EXPECT_FALSE(fs::exists(captures / "a.png"));
  EXPECT_EQ(trash->deleted_for_good(), (std::vector<fs::path>{captures / "a.png"}));
  EXPECT_TRUE(console.contains("[PREVIEW] Deleted screenshot: " + (captures / "a.png").string() +
                               " (deleted for good: its folder has no trash)"));

  trash->set_has_trash(true);
  trash->refuse(captures / "b.png", "Permission denied");
  {
    ModalScript script({answer_box(QMessageBox::Yes), answer_box(QMessageBox::Ok, &seen)});
    click(button_with_text(screen->screenshot_frames[0], "🗑️ Delete"));
  }
  EXPECT_EQ(seen.title, "Delete Failed");
  EXPECT_EQ(
      seen.text,
      "Could not move b.png to the trash: Permission denied\n\nThe screenshot stays where it is.");
  EXPECT_TRUE(fs::exists(captures / "b.png"));
  EXPECT_EQ(names(*screen), (std::vector<std::string>{"b.png", "c.png"}));

  fs::remove(captures / "c.png");
  {
    ModalScript script({answer_box(QMessageBox::Yes)});
    click(button_with_text(screen->screenshot_frames[1], "🗑️ Delete"));
  }
  EXPECT_EQ(names(*screen), (std::vector<std::string>{"b.png"}));
  EXPECT_TRUE(console.contains("[PREVIEW] Deleted screenshot: " + (captures / "c.png").string() +
                               " (already gone: another program removed it)"));
  EXPECT_TRUE(trash->trashed().empty());
}

TEST_F(ScreenActions, ExportButtonsWarnWithoutCardsAndStayOpen) {
  struct Case {
    const char* button;
    const char* title;
    const char* text;
  };
  press("✗ Deselect All");
  for (const Case& c : {Case{"📄 Export Marked Only", "No Screenshots Selected",
                             "Please mark at least one screenshot for export."},
                        Case{"🎬 Export as Animation", "No Screenshots Selected",
                             "Please mark at least one screenshot to export as animation."}}) {
    BoxSeen seen;
    {
      ModalScript script({answer_box(QMessageBox::Ok, &seen)});
      press(c.button);
    }
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_TRUE(screen->isVisible());
  }
  while (!screen->screenshot_frames.empty()) {
    ModalScript script({answer_box(QMessageBox::Yes)});
    click(button_with_text(screen->screenshot_frames[0], "🗑️ Delete"));
  }
  BoxSeen seen;
  {
    ModalScript script({answer_box(QMessageBox::Ok, &seen)});
    press("📄 Export All");
  }
  EXPECT_EQ(seen.text, "No screenshots available to export.");
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->get_export_data().second, std::nullopt);
}

// A copied folder's files carry the times of the copy: the screen, and so the Word report (and
// the animation) it hands its records to, follow the times in the names.
TEST_F(ScreenActions, TheWordReportOfACopiedFolderFollowsTheNames) {
  for (const char* old : {"a.png", "b.png", "c.png"}) fs::remove(captures / old);
  const std::vector<std::string> in_order = {"screenshot_20250101_090000_000000.png",
                                             "screenshot_20250101_090000_000000 (2).png",
                                             "screenshot_20250101_101500_500000.png", "notes.png"};
  const double copied_at[] = {3, 1, 2, 0};  // notes.png, whose name has no time, was copied first
  for (std::size_t i = 0; i < in_order.size(); ++i)
    shot(in_order[i], copied_at[i], 64, 48, static_cast<std::uint8_t>(200 - 60 * i));
  screen = open();
  press("📄 Export All");
  auto [records, mode] = screen->get_export_data();
  std::vector<std::string> names;
  for (const ScreenshotRecord& r : records) names.push_back(fs::path(r.path).filename().string());
  EXPECT_EQ(names, in_order);

  const fs::path report = util::export_with_descriptions(records, captures.string(), "copied");
  std::vector<std::string> files;
  const nlohmann::json d = clickory::testing::read_docx(report);
  for (const auto& p : d["paragraphs"]) {
    const std::string text = p["text"];
    if (text.starts_with("File: ")) files.push_back(text.substr(6));
  }
  EXPECT_EQ(files, in_order);
}

TEST_F(ScreenActions, ExportButtonsCloseWithTheirRecordsAndMode) {
  struct Case {
    const char* button;
    std::vector<std::string> paths;
    std::optional<std::string> mode;
    int result;
  };
  const std::string a = (captures / "a.png").string(), b = (captures / "b.png").string(),
                    c = (captures / "c.png").string();
  for (const Case& k : {Case{"📄 Export Marked Only", {a, c}, "marked", QDialog::Accepted},
                        Case{"📄 Export All", {a, b, c}, "all", QDialog::Accepted},
                        Case{"✖ Cancel", {}, std::nullopt, QDialog::Rejected}}) {
    screen = open();
    clickory::testing::toggle(screen->screenshot_frames[1]->mark_checkbox);
    screen->screenshot_frames[2]->description_edit->setPlainText("typed");
    press(k.button);
    EXPECT_FALSE(screen->isVisible()) << k.button;
    EXPECT_EQ(screen->result(), k.result);
    auto [records, mode] = screen->get_export_data();
    EXPECT_EQ(mode, k.mode);
    std::vector<std::string> paths;
    for (const ScreenshotRecord& r : records) paths.push_back(r.path);
    EXPECT_EQ(paths, k.paths) << k.button;
    if (!records.empty()) {
      EXPECT_EQ(records.back().text, "typed");
      EXPECT_TRUE(records.back().edited);
      EXPECT_FALSE(records.front().edited);
    }
  }
}

// Steps of the animation flow: choose the format, the duration and the file.
ModalScript::Step choose_format(bool mp4, bool* mp4_enabled = nullptr, QString* mp4_tip = nullptr,
                                QString* mp4_text = nullptr, bool cover = false) {
  return [=](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Choose Export Format");
    auto options = modal->findChildren<QRadioButton*>();
    ASSERT_EQ(options.size(), 2);
    EXPECT_TRUE(options[0]->isChecked());
    auto* cover_box = modal->findChild<QCheckBox*>();
    ASSERT_NE(cover_box, nullptr);
    EXPECT_EQ(cover_box->text(), COVER_TEXT_OPTION);
    EXPECT_FALSE(cover_box->isChecked());
    if (cover) cover_box->click();
    if (mp4_enabled) *mp4_enabled = options[1]->isEnabled();
    if (mp4_tip) *mp4_tip = options[1]->toolTip();
    if (mp4_text) *mp4_text = options[1]->text();
    if (mp4) click(options[1]);
    click(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  };
}

ModalScript::Step choose_duration(double seconds) {
  return [=](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->windowTitle(), "GIF Export Settings");
    EXPECT_EQ(input->doubleValue(), 2.0);
    input->setDoubleValue(seconds);
    click(input->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  };
}

ModalScript::Step choose_file(const fs::path& file, QString* suggested = nullptr) {
  return [=](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save Animation As GIF");
    if (suggested) *suggested = dialog->selectedFiles().value(0);
    dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
    dialog->selectFile(QString::fromStdString(file.string()));
    // selectFile leaves the name box alone while it has the focus, which it has once the
    // dialog is active: the name is typed there, as the user would.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.filename().string()));
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the choice
  };
}

TEST_F(ScreenActions, AnimationOfTheMarkedCardsGoesWhereTheUserChose) {
  clickory::testing::toggle(screen->screenshot_frames[1]->mark_checkbox);
  fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  BoxSeen seen;
  QString suggested, tip, mp4_text;
  bool mp4_enabled = true;
  {
    ModalScript script({choose_format(false, &mp4_enabled, &tip, &mp4_text), choose_duration(0.5),
                        choose_file(elsewhere / "clip.gif", &suggested),
                        answer_box(QMessageBox::Ok, &seen)});
    press("🎬 Export as Animation");
  }
  EXPECT_EQ(mp4_enabled, util::mp4_export_available());
  if (!mp4_enabled) EXPECT_TRUE(tip.startsWith("The H.264 encoder (OpenH264) is not installed."));
  EXPECT_EQ(mp4_text, mp4_enabled ? "MP4 - Video file (H.264)"
                                  : "MP4 - Video file (requires the H.264 encoder)");
  // (The dialog names files with "/" on every system.)
  EXPECT_TRUE(QDir::toNativeSeparators(suggested).startsWith(
      QString::fromStdString(utf8_of(captures / "Clickory_Animation_"))));
  EXPECT_TRUE(suggested.endsWith(".gif"));
  EXPECT_EQ(seen.title, "GIF Export Successful");
  EXPECT_EQ(seen.text.toStdString(), "Successfully exported 2 screenshots to GIF animation!\n\n" +
                                         utf8_of(elsewhere / "clip.gif"));
  EXPECT_FALSE(fs::exists(captures / "clip.gif"));
  nlohmann::json probe = clickory::testing::probe_video(elsewhere / "clip.gif");
  EXPECT_EQ(probe["streams"][0]["width"], 64);
  EXPECT_EQ(probe["streams"][0]["height"], 48);
  ASSERT_EQ(probe["frames"].size(), 2u);
  for (const nlohmann::json& f : probe["frames"]) {
    std::string d = f.contains("duration_time") ? f["duration_time"] : f["pkt_duration_time"];
    EXPECT_DOUBLE_EQ(std::stod(d), 0.5);
  }
  EXPECT_TRUE(screen->isVisible());
}

// Ticked, the format question's cover option has the marked shots searched before the
// frames are written, and the frames covered where something was found.
TEST_F(ScreenActions, AnimationCoversSensitiveTextWhenAsked) {
  std::vector<std::vector<fs::path>> searched;
  util::set_sensitive_text_search([&](const std::vector<fs::path>& files, const auto&) {
    searched.push_back(files);
    std::vector<redact::PictureHits> found;
    for (const fs::path& f : files)
      found.push_back({f, {{redact::HitKind::email, {0, 0, 64, 48}}}, std::nullopt});
    return found;
  });
  BoxSeen seen;
  for (bool cover : {false, true}) {
    ModalScript script({choose_format(false, nullptr, nullptr, nullptr, cover),
                        choose_duration(2.0),
                        choose_file(tmp / (cover ? "covered.gif" : "plain.gif")),
                        answer_box(QMessageBox::Ok, &seen)});
    press("🎬 Export as Animation");
  }
  util::set_sensitive_text_search(nullptr);
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].size(), 3u);
  EXPECT_EQ(seen.title, "GIF Export Successful");
  EXPECT_NE(clickory::testing::first_frame_rgb(tmp / "plain.gif"),
            std::vector<std::uint8_t>(64 * 48 * 3, 0));
  EXPECT_EQ(clickory::testing::first_frame_rgb(tmp / "covered.gif"),
            std::vector<std::uint8_t>(64 * 48 * 3, 0));
}

TEST_F(ScreenActions, AnimationIntoAnUnwritablePlaceShowsTheFailureAndKeepsTheScreen) {
  clickory::testing::write_bytes(tmp / "a_file", "not a folder");
  BoxSeen seen;
  {
    ModalScript script({choose_format(false), choose_duration(2.0),
                        choose_file(tmp / "a_file" / "clip.gif"),
                        answer_box(QMessageBox::Ok, &seen)});
    press("🎬 Export as Animation");
  }
  EXPECT_EQ(seen.title, "GIF Export Failed");
  EXPECT_TRUE(seen.text.startsWith("Failed to export GIF: ")) << seen.text.toStdString();
  EXPECT_EQ(clickory::testing::read_bytes(tmp / "a_file"), "not a folder");
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(stats(), "Total: 3 screenshots | Marked: 3 | Edited: 0");
}

TEST_F(ScreenActions, CaptureFolderRemovedWhileOpenKeepsTheScreenUsable) {
  fs::remove_all(captures);
  BoxSeen seen;
  {
    ModalScript script({choose_format(false), choose_duration(2.0), choose_file(tmp / "gone.gif"),
                        answer_box(QMessageBox::Ok, &seen)});
    press("🎬 Export as Animation");
  }
  EXPECT_EQ(seen.title, "GIF Export Failed");
  EXPECT_EQ(seen.text, "Failed to export GIF: No valid images could be loaded");
  EXPECT_FALSE(fs::exists(tmp / "gone.gif"));
  press("📄 Export All");
  EXPECT_EQ(screen->get_export_data().first.size(), 3u);
}

}  // namespace
}  // namespace clickory::modern
