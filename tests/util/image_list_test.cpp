// The image list: files only, image extensions in any case, capture order by the names'
// times, creation order for other names.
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

TEST(CaptureTime, ReadFromTheNameOnlyWhereItIsARealMoment) {
  using Kind = NameTime::Kind;
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {
      {"screenshot_20250131_235959_999999.png", Kind::time},
      {"screenshot_20240229_000000_000000.jpg", Kind::time},       // a leap day
      {"screenshot_20250131_235959_999999 (2).png", Kind::time},   // a copy's mark after it
      {"screenshot_20250131_235959_999999_edited.png", Kind::time},
      {"screenshot_20250229_120000_000000.png", Kind::not_a_date},  // no leap year
      {"screenshot_19000229_120000_000000.png", Kind::not_a_date},  // nor is 1900
      {"screenshot_20251301_120000_000000.png", Kind::not_a_date},
      {"screenshot_20250100_120000_000000.png", Kind::not_a_date},
      {"screenshot_20250431_120000_000000.png", Kind::not_a_date},
      {"screenshot_20250101_240000_000000.png", Kind::not_a_date},
      {"screenshot_20250101_126000_000000.png", Kind::not_a_date},
      {"screenshot_20250101_120060_000000.png", Kind::not_a_date},
      {"screenshot_00000101_120000_000000.png", Kind::not_a_date},
      {"screenshot_20250101_120000_0000001.png", Kind::none},  // a seventh digit
      {"screenshot_20250101_120000_00000.png", Kind::none},
      {"screenshot_20250101-120000_000000.png", Kind::none},
      {"Screenshot_20250101_120000_000000.png", Kind::none},
      {"my screenshot_20250101_120000_000000.png", Kind::none},
      {"screenshot_.png", Kind::none},
      {"notes.png", Kind::none},
      {"", Kind::none},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_time_in_name(c.name).kind, c.kind) << c.name;
  EXPECT_EQ(capture_time_in_name("screenshot_20250131_235959_999999.png").time, "20250131_235959_999999");
}

// Written in the reverse of their capture order, as a copy or an unpacked zip may be: the
// names decide, equal times by the whole name, and the other names follow by creation.
TEST(ImageList, NamedShotsInCaptureOrderWhateverTheFileTimes) {
  testing::TempDir dir;
  for (const char* n : {"screenshot_20250102_090000_000000.png", "notes.png", "screenshot_20250101_120000_000001.jpg",
                        "screenshot_20251301_000000_000000.png", "screenshot_20250101_120000_000001.png",
                        "screenshot_20250101_120000_000000.png", "a.png"}) {
    testing::write_bytes(dir / n, "x");
    testing::wait_for_later_creation_time(dir.path(), dir / n);
  }
  const std::vector<std::string> in_order = {
      "screenshot_20250101_120000_000000.png", "screenshot_20250101_120000_000001.jpg",
      "screenshot_20250101_120000_000001.png", "screenshot_20250102_090000_000000.png",
      "notes.png", "screenshot_20251301_000000_000000.png", "a.png"};
  EXPECT_EQ(names(list_images_sorted(dir.path())), in_order);
  EXPECT_EQ(names(list_images_sorted(dir.path(), 1)), (std::vector<std::string>{in_order.front()}));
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
