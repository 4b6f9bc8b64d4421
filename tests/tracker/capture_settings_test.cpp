#include <gtest/gtest.h>

#include <fstream>

#include "platform/user_folders.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

using clickory::testing::ConsoleCapture;
using clickory::testing::TempDir;

TEST(CaptureSettings, DefaultFolderLiesInDocumentsAndExists) {
  initialize_capture_settings();
  auto expected = *platform::home_directory() / "Documents" / "Clickory" / "captures";
  EXPECT_EQ(default_capture_directory(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(CaptureSettings, ModeAcceptsOnlyTheThreeTexts) {
  set_screenshot_mode("always");
  for (const char* bad : {"", "Focused", "desktop", "always "}) {
    try {
      set_screenshot_mode(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid screenshot mode. Must be 'always', 'focused', or 'none'.");
    }
    EXPECT_EQ(get_screenshot_mode(), "always");
  }
  set_screenshot_mode("focused");
}

TEST(CaptureSettings, DirectoryIsCreatedStoredUnchangedAndAnnounced) {
  TempDir dir;
  ConsoleCapture console;
  auto nested = (dir.path() / "a" / "b").string();
  set_capture_directory(nested);
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(get_capture_directory(), nested);
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"[SCREENSHOT] Capture directory set to: " + nested});

  console.clear();
  set_capture_directory("");
  EXPECT_EQ(get_capture_directory(), nested);
  EXPECT_TRUE(console.lines().empty());
}

TEST(CaptureSettings, RelativeDirectoryStaysRelative) {
  TempDir dir;
  auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  set_capture_directory("captures");
  EXPECT_EQ(get_capture_directory(), "captures");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "captures"));
  std::filesystem::current_path(old_cwd);
}

TEST(CaptureSettings, FailedCreationRaisesAndKeepsTheSetting) {
  TempDir dir;
  set_capture_directory(dir.path().string());
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(set_capture_directory((dir / "file" / "sub").string()),
               std::filesystem::filesystem_error);
  EXPECT_EQ(get_capture_directory(), dir.path().string());
}

TEST(CaptureSettings, MarkerFlagRoundTrips) {
  set_click_marker_enabled(true);
  EXPECT_TRUE(is_click_marker_enabled());
  set_click_marker_enabled(false);
  EXPECT_FALSE(is_click_marker_enabled());
}

}  // namespace
}  // namespace clickory::tracker
