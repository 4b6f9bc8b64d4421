#pragma once
// A small default fixture: a white 200 x 150 PNG screenshot in a temporary folder and the
// editor opened on it (not shown; mouse events go straight to the canvas).

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <memory>

#include "editor_test_support.h"
#include "modern/gui/qt_image_editor.h"
#include "support/temp_dir.h"

namespace clickory::modern::testing {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_image(shot_path(), {200, 150});
    editor = std::make_unique<ImageEditorDialog>(shot());
    ASSERT_NE(editor->canvas(), nullptr);
  }

  std::filesystem::path shot_path() const { return dir / "shot.png"; }
  QString shot() const { return QString::fromStdString(shot_path().string()); }
  ImageEditorCanvas* canvas() const { return editor->canvas(); }
  void choose(const QString& tooltip) { find_button(editor.get(), tooltip)->click(); }
  // Shown and active, so that its shortcuts answer as they do for the user.
  void show_active_editor() {
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  }

  // Clicks Save Changes, dismisses the success box and tells whether the editor accepted.
  bool save() {
    auto seen = answer_message_box(0x00000400 /* Ok */);
    find_button(editor.get(), "\U0001F4BE Save Changes")->click();
    EXPECT_TRUE(seen->answered);
    EXPECT_EQ(seen->title, "Success");
    EXPECT_EQ(seen->text, "Screenshot annotations saved successfully!");
    return editor->result() == QDialog::Accepted;
  }

  clickory::testing::TempDir dir;
  std::unique_ptr<ImageEditorDialog> editor;
};

}  // namespace clickory::modern::testing
