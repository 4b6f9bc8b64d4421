#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <cstdlib>
#include <fstream>

#include "editor_fixture.h"
#include "support/host_program.h"

namespace clickory::modern::testing {
namespace {

namespace fs = std::filesystem;

// A PNG whose header announces side x side RGB pixels, made by Python without the pixels.
void write_huge_png_header(const fs::path& path, int side) {
  const char* script =
      "import struct, sys, zlib\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + "
      "struct.pack('>I', zlib.crc32(kind + data))\n"
      "side = int(sys.argv[2])\n"
      "ihdr = struct.pack('>IIBBBBB', side, side, 8, 2, 0, 0, 0)\n"
      "body = chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'\\0' * 60001)) + "
      "chunk(b'IEND', b'')\n"
      "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + body)\n";
  int status = -1;
  clickory::testing::run_host_program(
      {"/usr/bin/python3", "-c", script, clickory::testing::host_path(path), std::to_string(side)},
      &status);
  ASSERT_EQ(status, 0);
}

struct UnloadableCase {
  const char* name;
  const char* content;  // nullptr: no file at all
  const char* reason;   // a second line of the message, or ""
  int side = 0;         // a PNG header announcing side x side pixels instead of the content
};

class Unloadable : public ::testing::TestWithParam<UnloadableCase> {};

TEST_P(Unloadable, ReportsTheFileAndEndsAsCancelled) {
  clickory::testing::TempDir dir;
  const fs::path path = dir / "screenshot_20240101_120000_000000.png";
  const UnloadableCase& c = GetParam();
  if (c.side)
    write_huge_png_header(path, c.side);
  else if (c.content)
    std::ofstream(path, std::ios::binary) << c.content;
  const std::string before = fs::exists(path) ? read_bytes(path) : "";
  const QString qpath = QString::fromStdString(path.string());
  auto seen = answer_message_box(QMessageBox::Ok);
  ImageEditorDialog editor(qpath);
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Error");
  EXPECT_EQ(seen->text, "Could not load image: " + qpath + c.reason);
  EXPECT_EQ(editor.canvas(), nullptr);
  EXPECT_EQ(editor.exec(), QDialog::Rejected);  // at once, without showing the editor
  EXPECT_FALSE(editor.edited);
  EXPECT_EQ(fs::exists(path) ? read_bytes(path) : "", before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Unloadable,
    ::testing::Values(
        UnloadableCase{"corrupt", "\x89PNG\r\n\x1a\n this is not an image at all", ""},
        UnloadableCase{"empty", "", ""}, UnloadableCase{"vanished", nullptr, ""},
        UnloadableCase{"huge", nullptr, "\nThe image is too large to edit (20000 x 20000 pixels).",
                       20000},
        // a gigabyte of pixels, four times what Qt decodes
        UnloadableCase{"sixteen_thousand_squared", nullptr,
                       "\nThe image is too large to edit (16000 x 16000 pixels).", 16000}),
    [](const auto& info) { return std::string(info.param.name); });

// Draws a line, presses Save, and checks the refusal: the message, the annotations and the
// dialog still there, nothing marked as edited.
void expect_save_refused(ImageEditorDialog& editor) {
  editor.width_spin()->setValue(8);
  drag(editor.canvas(), {{10, 60}, {150, 60}});
  auto seen = answer_message_box(QMessageBox::Ok);
  find_button(&editor, "\U0001F4BE Save Changes")->click();
  ASSERT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Error");
  EXPECT_EQ(seen->text, "Failed to save annotations.");
  EXPECT_EQ(editor.canvas()->shapes().size(), 1u);
  EXPECT_EQ(editor.canvas()->pixmap().pixelColor(80, 60), QColor(255, 0, 0));
  EXPECT_FALSE(editor.edited);
  EXPECT_NE(editor.result(), QDialog::Accepted);
}

std::vector<fs::path> listing(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(SaveFailure, WriterFailingMidwayLeavesTheShotAndNoTemporaryFile) {
  clickory::testing::TempDir dir;
  // A PNG under a name whose extension no writer knows: it loads by content, but cannot be
  // written in "its" format once the temporary file has been opened.
  const fs::path path = dir / "shot.xyz";
  write_image(dir / "shot.png", {160, 120});
  fs::rename(dir / "shot.png", path);
  const std::string before = read_bytes(path);
  ImageEditorDialog editor(QString::fromStdString(path.string()));
  expect_save_refused(editor);
  EXPECT_EQ(read_bytes(path), before);
  EXPECT_EQ(listing(dir.path()), std::vector<fs::path>{"shot.xyz"});
}

TEST(SaveFailure, VanishedFolderIsReportedAndAnnotationsKept) {
  clickory::testing::TempDir dir;
  fs::create_directory(dir / "captures");
  const fs::path path = dir / "captures" / "shot.png";
  write_image(path, {160, 120});
  ImageEditorDialog editor(QString::fromStdString(path.string()));
  fs::remove_all(dir / "captures");
  expect_save_refused(editor);
  EXPECT_FALSE(fs::exists(dir / "captures"));
}

#ifndef _WIN32
// A read-only folder: Windows has none that stops a program writing into it (a folder's
// read-only attribute only marks it as special to Explorer), so the case is Linux's alone.

// The half of the read-only test that runs without root's rights (see below).
TEST(SaveFailure, ReadOnlyFolderChild) {
  const char* shot = std::getenv("CLICKORY_EDITOR_READONLY_SHOT");
  if (!shot) GTEST_SKIP() << "run by ReadOnlyFolderKeepsTheShot";
  ImageEditorDialog editor(QString::fromUtf8(shot));
  expect_save_refused(editor);
}

TEST(SaveFailure, ReadOnlyFolderKeepsTheShot) {
  clickory::testing::TempDir dir;
  const fs::path folder = dir / "captures";
  fs::create_directory(folder);
  const fs::path path = folder / "shot.png";
  write_image(path, {160, 120});
  const std::string before = read_bytes(path);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  if (geteuid() != 0) {
    ImageEditorDialog editor(QString::fromStdString(path.string()));
    expect_save_refused(editor);
  } else {
    // Root writes into any folder: run the editor half in a child without root's rights.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CLICKORY_EDITOR_READONLY_SHOT", QString::fromStdString(path.string()));
    env.insert("HOME", QString::fromStdString(dir.path().string()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                            QCoreApplication::applicationFilePath(),
                            "--gtest_filter=SaveFailure.ReadOnlyFolderChild"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
  EXPECT_EQ(read_bytes(path), before);
  EXPECT_EQ(listing(folder), std::vector<fs::path>{"shot.png"});
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}
#endif

}  // namespace
}  // namespace clickory::modern::testing
