// The system's trash, the same cases on every system: the freedesktop trash through GIO in
// a private data folder on Linux, the Recycle Bin under Wine. A trashed file leaves its
// folder and can be had back; a missing file, a trash that refuses, a folder without a trash
// each end in a TrashError that says which, and the file stays.

#include "platform/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "common/utf8_path.h"
#include "support/temp_dir.h"

namespace clickory::testing {
namespace {

namespace fs = std::filesystem;
using platform::TrashError;

// GIO reads the home and data folders once per process, so the private ones are set before
// the first test; the Windows run gets its data folder from the test's environment instead
// (Wine's Recycle Bin lies in the Linux trash of that folder).
class PrivateTrash : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<TempDir>();
#ifndef _WIN32
    fs::create_directories(root_->path() / "data");
    data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", utf8_of(root_->path() / "data"));
    home_ = std::make_unique<ScopedHome>(root_->path());
#endif
  }
  void TearDown() override {
    home_.reset();
    data_.reset();
    root_.reset();
  }
  static fs::path data_folder() { return root_->path() / "data"; }

 private:
  static inline std::unique_ptr<TempDir> root_;
  std::unique_ptr<ScopedEnv> data_;
  std::unique_ptr<ScopedHome> home_;
};

[[maybe_unused]] auto* const kPrivateTrash = ::testing::AddGlobalTestEnvironment(new PrivateTrash);

void write_file(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Trash : public ::testing::Test {
 protected:
  std::shared_ptr<platform::Trash> trash = platform::make_native_trash();
  TempDir dir;
};

// The trash folder in the freedesktop layout: the private one on Linux; under Wine the Linux
// trash of the data folder the test run names, empty on Windows.
std::optional<fs::path> trash_folder() {
#ifdef _WIN32
  const char* linux_data = std::getenv("XDG_DATA_HOME");
  if (!linux_data) return std::nullopt;
  return fs::path("Z:" + std::string(linux_data)) / "Trash";
#else
  return PrivateTrash::data_folder() / "Trash";
#endif
}

// Names outside ASCII too, and two files of one name from two folders: both are kept.
TEST_F(Trash, TakesTheFileOutOfItsFolderAndKeepsIt) {
  const std::optional<fs::path> bin = trash_folder();
  std::error_code ec;
  if (bin) fs::remove_all(*bin, ec);  // what an earlier run left
  const fs::path first = dir / "a";
  const fs::path second = dir / "b";
  fs::create_directories(first);
  fs::create_directories(second);
  const std::string name = "screenshot_20250101_120000_000000 Zo\xC3\xAB \xE6\x97\xA5.png";
  write_file(first / path_from_utf8(name), "first");
  write_file(second / path_from_utf8(name), "second");

  const std::string where = trash->move_to_trash(first / path_from_utf8(name));
  trash->move_to_trash(second / path_from_utf8(name));
  EXPECT_FALSE(fs::exists(first / path_from_utf8(name)));
  EXPECT_FALSE(fs::exists(second / path_from_utf8(name)));
#ifdef _WIN32
  EXPECT_EQ(where, "the Recycle Bin");
#else
  EXPECT_EQ(where, "the trash in " + bin->string());
#endif
  if (!bin) return;
  // The freedesktop layout: the file in "files", where it came from in "info".
  std::string contents;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(*bin / "files")) {
    ++files;
    contents += read_file(entry.path());
    EXPECT_TRUE(utf8_of(entry.path().filename()).starts_with("screenshot_20250101_120000_000000"));
    const std::string info = read_file(*bin / "info" / (entry.path().filename() += ".trashinfo"));
    EXPECT_NE(info.find("Path="), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
  }
  EXPECT_EQ(files, 2u);
  EXPECT_EQ(contents.size(), std::string("firstsecond").size());
  EXPECT_NE(contents.find("first"), std::string::npos);
  EXPECT_NE(contents.find("second"), std::string::npos);
}

TEST_F(Trash, AMissingFileIsARefusalNotAMissingTrash) {
  try {
    trash->move_to_trash(dir / "gone.png");
    FAIL() << "a missing file was trashed";
  } catch (const TrashError& e) {
    EXPECT_FALSE(e.no_trash) << e.what();
    EXPECT_STRNE(e.what(), "");
  }
  try {
    trash->delete_for_good(dir / "gone.png");
    FAIL() << "a missing file was deleted";
  } catch (const TrashError& e) {
    EXPECT_FALSE(e.no_trash) << e.what();
  }
}

TEST_F(Trash, DeletesForGoodOnlyWhenAsked) {
  write_file(dir / "a.png", "x");
  trash->delete_for_good(dir / "a.png");
  EXPECT_FALSE(fs::exists(dir / "a.png"));
}

#ifndef _WIN32
// A trash folder that cannot be made (a file stands in its place): the trash refuses, the
// file stays where it was, and the error is not taken for a folder without a trash.
TEST_F(Trash, ATrashThatCannotBeMadeRefusesAndTheFileStays) {
  const fs::path bin = PrivateTrash::data_folder() / "Trash";
  const fs::path aside = PrivateTrash::data_folder() / "Trash.aside";
  std::error_code ec;
  fs::rename(bin, aside, ec);
  write_file(bin, "not a folder");
  write_file(dir / "a.png", "x");
  try {
    trash->move_to_trash(dir / "a.png");
    ADD_FAILURE() << "the file went into a trash that is a file";
  } catch (const TrashError& e) {
    EXPECT_FALSE(e.no_trash) << e.what();
  }
  EXPECT_EQ(read_file(dir / "a.png"), "x");
  fs::remove(bin);
  if (!ec) fs::rename(aside, bin);
}

// The system's own mounts keep no trash (GIO's rule); /dev/shm is one on any Linux with a
// disk of its own for it.
TEST_F(Trash, AFolderOnASystemMountHasNoTrash) {
  std::error_code ec;
  if (!fs::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no /dev/shm here";
  const fs::path file = "/dev/shm" / fs::path(dir.path().filename().string() + ".png");
  write_file(file, "x");
  if (!fs::exists(file)) GTEST_SKIP() << "/dev/shm is not writable";
  try {
    const std::string where = trash->move_to_trash(file);
    ADD_FAILURE() << "went into " << where;
  } catch (const TrashError& e) {
    EXPECT_TRUE(e.no_trash) << e.what();
  }
  EXPECT_TRUE(fs::exists(file));
  fs::remove(file, ec);
}
#endif

}  // namespace
}  // namespace clickory::testing
