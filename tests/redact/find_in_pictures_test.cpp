#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "common/cancellation.h"
#include "imaging/png_file.h"
#include "redact/sensitive_text.h"
#include "redact_fixture.h"
#include "support/temp_dir.h"

namespace clickory::redact {
namespace {

namespace fs = std::filesystem;

std::uint32_t crc32_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string png_chunk(const std::string& type_and_data) {
  return big_endian(static_cast<std::uint32_t>(type_and_data.size() - 4)) + type_and_data +
         big_endian(crc32_of(type_and_data));
}

// A PNG whose header claims 16,000 x 16,000 pixels; its pixels are never there.
void write_huge_png_header(const fs::path& path) {
  const std::string ihdr =
      "IHDR" + big_endian(16000) + big_endian(16000) + std::string("\x08\x02\0\0\0", 5);
  const std::string empty_stream("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  std::ofstream(path, std::ios::binary)
      << "\x89PNG\r\n\x1a\n"
      << png_chunk(ihdr) << png_chunk("IDAT" + empty_stream) << png_chunk("IEND");
}

class Batch : public ::testing::Test {
 protected:
  void SetUp() override { clear_cancellation(); }
  void TearDown() override { clear_cancellation(); }

  fs::path copy_of_fixture(const std::string& name) {
    fs::copy_file(fixture_picture(), dir_ / name);
    return dir_ / name;
  }

  testing::TempDir dir_;
};

TEST_F(Batch, KeepsTheOrderGivenSkipsWhatItCannotReadAndReportsEachPictureOnce) {
  RgbImage blank(320, 200);
  imaging::write_png(blank, dir_ / "blank.png");
  std::ofstream(dir_ / "damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
  write_huge_png_header(dir_ / "huge.png");
  const std::vector<fs::path> files = {copy_of_fixture("a.png"), dir_ / "damaged.png",
                                       dir_ / "blank.png",       dir_ / "huge.png",
                                       copy_of_fixture("b.png"), dir_ / "gone.png"};
  std::vector<std::size_t> done_counts;
  std::atomic<int> inside{0};
  bool overlapped = false;
  const auto results = find_in_pictures(
      files,
      [&](std::size_t done, std::size_t total) {
        overlapped = overlapped || inside.fetch_add(1) != 0;
        EXPECT_EQ(total, files.size());
        done_counts.push_back(done);
        std::this_thread::yield();
        inside.fetch_sub(1);
      },
      3);
  EXPECT_FALSE(overlapped) << "progress was reported from two threads at once";
  EXPECT_EQ(done_counts, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(results.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(results[i].file, files[i]);
  for (std::size_t i : {0u, 4u}) {
    EXPECT_FALSE(results[i].skipped);
    EXPECT_EQ(results[i].hits.size(), 2u) << files[i];
  }
  EXPECT_EQ(results[4].hits, results[0].hits);
  EXPECT_FALSE(results[2].skipped);
  EXPECT_TRUE(results[2].hits.empty());
  for (std::size_t i : {1u, 5u}) {
    ASSERT_TRUE(results[i].skipped) << files[i];
    EXPECT_NE(results[i].skipped->find("cannot identify image file"), std::string::npos)
        << *results[i].skipped;
  }
  ASSERT_TRUE(results[3].skipped);
  EXPECT_NE(results[3].skipped->find("16000 x 16000"), std::string::npos) << *results[3].skipped;
}

TEST_F(Batch, FindsTheSameOnOneThreadAsOnSeveral) {
  std::vector<fs::path> files;
  for (int i = 0; i < 4; ++i) files.push_back(copy_of_fixture("shot" + std::to_string(i) + ".png"));
  const auto one = find_in_pictures(files, {}, 1);
  const auto several = find_in_pictures(files, {}, 4);
  ASSERT_EQ(one.size(), several.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(several[i].hits, one[i].hits) << files[i];
    EXPECT_EQ(one[i].hits.size(), 2u);
  }
}

TEST_F(Batch, AMissingModelFailsBeforeAnyPictureIsRead) {
  const std::vector<fs::path> files = {copy_of_fixture("a.png")};
  int reports = 0;
  EXPECT_THROW(find_in_pictures(
                   files, [&](std::size_t, std::size_t) { ++reports; }, 2, dir_ / "no-model"),
               FinderError);
  EXPECT_EQ(reports, 0);
}

TEST_F(Batch, StopsWhenCancelledAndWhenProgressRaises) {
  std::vector<fs::path> files;
  for (int i = 0; i < 6; ++i) files.push_back(copy_of_fixture("c" + std::to_string(i) + ".png"));
  std::size_t reports = 0;
  EXPECT_THROW(find_in_pictures(
                   files,
                   [&](std::size_t, std::size_t) {
                     ++reports;
                     request_cancellation();
                   },
                   2),
               WorkCancelled);
  EXPECT_LT(reports, files.size());
  clear_cancellation();
  EXPECT_THROW(
      find_in_pictures(
          files, [](std::size_t, std::size_t) { throw std::runtime_error("disk gone"); }, 2),
      std::runtime_error);
  EXPECT_TRUE(find_in_pictures({}, {}, 2).empty());
}

}  // namespace
}  // namespace clickory::redact
