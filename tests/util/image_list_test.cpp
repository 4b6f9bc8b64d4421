// The image list: files only, image extensions in any case, creation order.
#include <gtest/gtest.h>

#include "platform/file_times.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"
#include "util/image_list.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

TEST(ImageList, FilesWithImageExtensionsInCreationOrder) {
  testing::TempDir dir;
  // Written in this order; the names sort differently.
  for (const char* n : {"z.PNG", "m.jpg", "a.WebP", "k.bmp", "b.JPEG", "notes.json", "c.gif", "d.png.txt"}) {
    testing::write_bytes(dir / n, "x");
    testing::wait_for_later_creation_time(dir.path(), dir / n);
  }
  fs::create_directory(dir / "folder.png");
  const std::vector<std::string> in_order = {"z.PNG", "m.jpg", "a.WebP", "k.bmp", "b.JPEG"};
  EXPECT_EQ(names(list_images_sorted(dir.path())), in_order);
  EXPECT_EQ(names(list_images_sorted(dir.path(), 2)), (std::vector<std::string>{"z.PNG", "m.jpg"}));
  EXPECT_TRUE(list_images_sorted(dir.path(), 0).empty());
  EXPECT_TRUE(list_images_sorted(dir.path(), -3).empty());
  EXPECT_THROW(list_images_sorted(dir / "missing"), fs::filesystem_error);
  if (!testing::creation_times_kept(dir.path()))
    GTEST_SKIP() << "this file system reports no creation time apart from the modification time";
  // Modification times later than creation must not change the order.
  fs::last_write_time(dir / "z.PNG", fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(names(list_images_sorted(dir.path())), in_order);
}

TEST(FileTimes, KnownForFilesAbsentForMissingOnes) {
  testing::TempDir dir;
  testing::write_bytes(dir / "a", "1");
  auto first = platform::file_creation_time(dir / "a");
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(platform::file_creation_time(dir / "missing").has_value());
}

}  // namespace
}  // namespace clickory::util
