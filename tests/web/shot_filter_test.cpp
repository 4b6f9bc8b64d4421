#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "imaging/png_file.h"
#include "web/screenshot.h"
#include "web_fixture.h"

namespace clickory::web {
namespace {

using clickory::testing::flat_picture;

std::string hex(const FrameHash& h) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto b : h) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A 64 x 64 frame reduces to itself, so its hash is the MD5 of its own bytes.
RgbImage numbered_frame(int seed) {
  RgbImage img(64, 64);
  for (std::size_t i = 0; i < img.pixels.size(); ++i)
    img.pixels[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return img;
}

class ShotFilterTest : public clickory::testing::WebCaptureTest {
 protected:
  WebShotSaver make(int recent = 10) { return WebShotSaver(dir->path(), 0.25, recent, 8); }
};

TEST_F(ShotFilterTest, HashIsTheMd5OfTheReducedBytesRowByRow) {
  // Digests of 12,288 zero bytes and of bytes i % 251, from an independent MD5.
  EXPECT_EQ(hex(_phash_bytes(RgbImage(64, 64))), "4072783b8efb99a9e5817067d68f61c6");
  EXPECT_EQ(hex(_phash_bytes(flat_picture(1920, 1080, 0, 0, 0))),
            "4072783b8efb99a9e5817067d68f61c6");
  EXPECT_EQ(hex(_phash_bytes(numbered_frame(0))), "b1687e0e02f8de74d1a7f1b909b6e494");
}

TEST_F(ShotFilterTest, HammingCountsDifferingBitsOverTheShorterHash) {
  FrameHash zero{}, ones{}, one_bit{};
  ones.fill(0xff);
  one_bit[15] = 0x80;
  EXPECT_EQ(_hamming(zero, zero), 0);
  EXPECT_EQ(_hamming(zero, ones), 128);
  EXPECT_EQ(_hamming(zero, one_bit), 1);
  EXPECT_EQ(_hamming(ones.data(), 16, zero.data(), 3), 24);
}

TEST_F(ShotFilterTest, FirstFrameIsSavedAsAPngNamedByTheLocalTime) {
  auto saver = make();
  RgbImage frame = flat_picture(120, 80, 10, 200, 30);
  auto path = saver.save_if_new(frame);
  ASSERT_TRUE(path);
  auto name = std::filesystem::path(*path).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(screenshot_\d{8}_\d{6}_\d{6}\.png)"))) << name;
  EXPECT_EQ(std::filesystem::path(*path).parent_path(), dir->path());
  EXPECT_EQ(imaging::read_rgb(*path).pixels, frame.pixels);
  EXPECT_EQ(console->lines(), std::vector<std::string>{"[WEB][SCREENSHOT] Saved: " + *path});
}

TEST_F(ShotFilterTest, CooldownRefusesWithoutHashingAndThenLetsANewFrameThrough) {
  auto saver = make();
  ASSERT_TRUE(saver.save_if_new(numbered_frame(1)));
  EXPECT_EQ(saver.hashes_computed(), 1u);
  manual_clock->advance(0.2);
  EXPECT_FALSE(saver.save_if_new(numbered_frame(2)));
  EXPECT_EQ(saver.hashes_computed(), 1u);
  manual_clock->advance(0.05);  // exactly the cooldown
  EXPECT_TRUE(saver.save_if_new(numbered_frame(2)));
  EXPECT_EQ(shots().size(), 2u);
}

TEST_F(ShotFilterTest, PageFlippingBackIsRefusedWhileItsHashIsRecent) {
  auto saver = make();
  auto step = [&](int seed) {
    manual_clock->advance(0.3);
    return saver.save_if_new(numbered_frame(seed)).has_value();
  };
  EXPECT_TRUE(step(100));   // A
  EXPECT_TRUE(step(200));   // B
  EXPECT_FALSE(step(100));  // A again
  manual_clock->advance(0.3);
  EXPECT_TRUE(step(300));  // a refused duplicate did not restart the cooldown
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(step(i));
  EXPECT_FALSE(step(200));  // B is still the oldest of the ten
  EXPECT_TRUE(step(100));   // A has dropped out of the ten
}

TEST_F(ShotFilterTest, RingHoldsAtLeastTwoHashes) {
  for (int recent : {-3, 0, 1, 2}) {
    auto saver = make(recent);
    EXPECT_EQ(saver.capacity(), 2u);
    manual_clock->advance(1);
    ASSERT_TRUE(saver.save_if_new(numbered_frame(1)));
    manual_clock->advance(1);
    ASSERT_TRUE(saver.save_if_new(numbered_frame(2)));
    manual_clock->advance(1);
    EXPECT_FALSE(saver.save_if_new(numbered_frame(1))) << recent;
  }
}

TEST_F(ShotFilterTest, ReductionsDifferingInOneByteAreBothSaved) {
  auto saver = make();
  RgbImage a = numbered_frame(7), b = a;
  b.pixels[4000] ^= 0x01;
  ASSERT_TRUE(saver.save_if_new(a));
  manual_clock->advance(0.25);
  EXPECT_TRUE(saver.save_if_new(b));
}

TEST_F(ShotFilterTest, ChangeTheReductionAveragesAwayCountsAsNone) {
  auto saver = make();
  RgbImage a = flat_picture(1920, 1080, 40, 40, 40), b = a;
  b.at(500, 500)[0] = 41;
  ASSERT_TRUE(saver.save_if_new(a));
  manual_clock->advance(1);
  EXPECT_FALSE(saver.save_if_new(b));
}

TEST_F(ShotFilterTest, FailedWriteIsRaisedAndLeavesTheFilterAsItWas) {
  auto sub = dir->path() / "web";
  WebShotSaver saver(sub, 0.25, 10, 8);
  std::filesystem::remove(sub);
  EXPECT_ANY_THROW(saver.save_if_new(numbered_frame(1)));
  std::filesystem::create_directories(sub);
  // Neither the cooldown nor the ring took note of the failed frame.
  EXPECT_TRUE(saver.save_if_new(numbered_frame(1)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 1);
}

TEST_F(ShotFilterTest, DirectoryIsMadeWithItsParentsOrTheFailureRaised) {
  WebShotSaver nested(dir->path() / "a" / "b", 0.25, 10, 8);
  EXPECT_TRUE(std::filesystem::is_directory(dir->path() / "a" / "b"));
  std::ofstream(dir->path() / "file") << "x";
  EXPECT_THROW(WebShotSaver(dir->path() / "file" / "sub", 0.25, 10, 8),
               std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace clickory::web
