// The capture folder as typed into a main window, and why one cannot take shots, in words a
// user understands.

#include "tracker/capture_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

namespace fs = std::filesystem;
using clickory::testing::ScopedEnv;
using clickory::testing::TempDir;

TEST(CaptureFolderField, HomeEmptyAndTypedFolders) {
  TempDir home;
  ScopedEnv env("HOME", home.path().string());
  struct Case {
    std::string field;
    fs::path folder;
  };
  const Case cases[] = {
      {"~", home.path()},
      {"~/", home.path()},
      {" ~/shots/run 1\t", home.path() / "shots" / "run 1"},
      {"~user/x", "~user/x"},  // another user's home is not guessed
      {"", default_capture_directory()},
      {"   ", default_capture_directory()},
      {"relative/shots", "relative/shots"},
      {"/abs/with ~ inside", "/abs/with ~ inside"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_folder_from_field(c.field), c.folder) << c.field;
}

TEST(CaptureFolderReady, MadeWhenMissingAndLeftWithoutAProbe) {
  TempDir dir;
  const fs::path folder = dir.path() / "new" / "deep";
  make_capture_folder_ready(folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder)) << "the write check leaves nothing behind";
  make_capture_folder_ready(folder);  // an existing folder is fine
}

TEST(CaptureFolderReady, FoldersThatCannotTakeShotsSayWhy) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  struct Case {
    fs::path folder;
    const char* reason;
  };
  const Case cases[] = {
      {dir.path() / "file", "It is a file, not a folder."},
      {dir.path() / "file" / "sub", "A part of the path is a file, not a folder."},
      {"/proc/clickory-captures", "The system does not allow a folder there."},
  };
  for (const Case& c : cases) {
    try {
      make_capture_folder_ready(c.folder);
      ADD_FAILURE() << c.folder << " was accepted";
    } catch (const CaptureFolderError& e) {
      EXPECT_EQ(e.reason(), c.reason) << c.folder;
      const std::string text = e.what();
      // What failed, which folder, why; the system's own words only after that.
      EXPECT_EQ(text, "Screenshots cannot be saved in this folder:\n" + c.folder.string() + "\n\n" +
                          c.reason + "\n\n(The system says: " + e.system_words() + ")");
      EXPECT_EQ(e.summary(), c.folder.string() + ": " + c.reason + " (" + e.system_words() + ")");
      EXPECT_EQ(text.find("filesystem error"), std::string::npos);
    }
  }
}

TEST(CaptureFolderReady, ReasonOfEachFailure) {
  TempDir dir;
  struct Case {
    std::errc code;
    const char* reason;
  };
  const Case cases[] = {
      {std::errc::permission_denied, "You are not allowed to create or change files there."},
      {std::errc::operation_not_permitted, "You are not allowed to create or change files there."},
      {std::errc::read_only_file_system, "The drive it is on can only be read."},
      {std::errc::no_space_on_device, "The drive is full."},
      {std::errc::filename_too_long, "The path is too long."},
      {std::errc::invalid_argument, "The name is not allowed for a folder."},
      {std::errc::io_error, "It cannot be created or written."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(capture_folder_failure_words(dir.path() / "x", std::make_error_code(c.code)),
              c.reason);
}

}  // namespace
}  // namespace clickory::tracker
