// The animation export, read back with ffprobe/ffmpeg.
#include "util/video_exporter.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/time_format.h"
#include "imaging/png_file.h"
#include "support/console_capture.h"
#include "support/host_program.h"
#include "support/temp_dir.h"
#include "util/export_test_support.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(AnimationName, EndingsAreTakenOffOnceEachInOrder) {
  struct Case {
    std::optional<std::string> name;
    bool mp4;
    std::string expected;
  };
  const Case cases[] = {
      {"clip", false, "clip.gif"},
      {"clip.mp4", false, "clip.gif"},
      {"clip.mp4.gif", false, "clip.gif"},
      {"clip.gif.mp4", false, "clip.gif.gif"},
      {"clip.avi", false, "clip.gif"},
      {"clip.GIF", false, "clip.GIF.gif"},
      {"clip.mov", false, "clip.mov.gif"},
      {"clip.mov", true, "clip.mp4"},
      {"clip.gif", true, "clip.gif.mp4"},
      {"clip.avi.mp4", true, "clip.mp4"},
      {"", false, "Clickory_Animation_20240101_120000.gif"},
      {std::nullopt, true, "Clickory_Video_20240101_120000.mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(animation_file_name(c.name, c.mp4, "20240101_120000"), c.expected)
        << c.name.value_or("<none>");
}

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { set_clock(clock_); }
  void TearDown() override { set_clock(nullptr); }
  std::string png(const std::string& name, int w, int h, std::uint8_t r = 200, std::uint8_t g = 30,
                  std::uint8_t b = 30) {
    testing::write_solid_png(dir / name, w, h, r, g, b);
    return (dir / name).string();
  }
  static double rate(const json& probe, const char* key) {
    std::string r = probe["streams"][0][key];
    return std::stod(r.substr(0, r.find('/'))) / std::stod(r.substr(r.find('/') + 1));
  }

  testing::TempDir dir;
  std::string captures = (dir / "caps").string();
  testing::ConsoleCapture console;
  std::shared_ptr<ManualClock> clock_ =
      std::make_shared<ManualClock>(WallTime(std::chrono::seconds(1718000000)));
};

TEST_F(Animation, GifDelaysFollowTheDuration) {
  std::vector<ScreenshotRecord> records = {{png("a.png", 64, 48)},
                                           {png("b.png", 64, 48, 30, 200, 30)}};
  for (double duration : {0.5, 10.0}) {
    std::string out = export_screenshots_as_video(records, captures, "d", duration, "GIF");
    EXPECT_EQ(out, (fs::path(captures) / "d.gif").string());
    json probe = testing::probe_video(out);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "gif");
    ASSERT_EQ(probe["frames"].size(), 2u);
    for (const json& f : probe["frames"]) {
      std::string d = f.contains("duration_time") ? f["duration_time"] : f["pkt_duration_time"];
      EXPECT_DOUBLE_EQ(std::stod(d), duration);
    }
    std::string bytes = testing::read_bytes(out);
    EXPECT_NE(bytes.find("NETSCAPE2.0\x03\x01\x00\x00", 0), std::string::npos);  // loop for ever
  }
  EXPECT_EQ(console.lines_starting("[GIF EXPORT] Added frame 2/2: b.png").size(), 2u);
  EXPECT_TRUE(console.contains("[GIF EXPORT] Animation created successfully: " +
                               (fs::path(captures) / "d.gif").string()));
}

TEST_F(Animation, GifLaysTransparencyOverWhiteAndStretchesToTheFirstSize) {
  testing::write_rgba_png(dir / "clear.png", 40, 30, 0, 0, 255, 0);
  std::vector<ScreenshotRecord> records = {{(dir / "clear.png").string()},
                                           {png("big.png", 100, 20)}};
  std::string out = export_screenshots_as_video(records, captures, "t", 1.0, "gif");
  json probe = testing::probe_video(out);
  EXPECT_EQ(probe["streams"][0]["width"], 40);
  EXPECT_EQ(probe["streams"][0]["height"], 30);
  EXPECT_EQ(probe["frames"].size(), 2u);
  auto rgb = testing::first_frame_rgb(out);
  ASSERT_EQ(rgb.size(), 40u * 30 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) ASSERT_GE(rgb[i], 250) << i;
}

// Noise of 250 colours fills the LZW table many times over (code widths 9 to 12, clear
// codes); a palette that holds every colour must decode to exactly the source pixels.
TEST_F(Animation, GifKeepsFewColoursExactThroughManyCodeTableResets) {
  RgbImage noise(509, 311);
  std::uint32_t seed = 12345;
  for (size_t i = 0; i < noise.pixels.size(); i += 3) {
    seed = seed * 1103515245u + 12345u;
    int c = (seed >> 16) % 250;
    noise.pixels[i] = static_cast<std::uint8_t>(c),
    noise.pixels[i + 1] = static_cast<std::uint8_t>(255 - c),
    noise.pixels[i + 2] = static_cast<std::uint8_t>(c * 7);
  }
  imaging::write_png(noise, dir / "noise.png");
  std::string out =
      export_screenshots_as_video({{(dir / "noise.png").string()}}, captures, "n", 1.0, "gif");
  auto rgb = testing::first_frame_rgb(out);
  ASSERT_EQ(rgb.size(), noise.pixels.size());
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), noise.pixels.begin()));
}

TEST_F(Animation, GifOfManyColoursStaysClose) {
  RgbImage ramp(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      std::uint8_t* p = ramp.at(x, y);
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y),
      p[2] = static_cast<std::uint8_t>((x + y) / 2);
    }
  imaging::write_png(ramp, dir / "ramp.png");
  std::string out =
      export_screenshots_as_video({{(dir / "ramp.png").string()}}, captures, "r", 1.0, "gif");
  auto rgb = testing::first_frame_rgb(out);
  ASSERT_EQ(rgb.size(), ramp.pixels.size());
  double error = 0;
  for (size_t i = 0; i < rgb.size(); ++i) error += std::abs(int(rgb[i]) - int(ramp.pixels[i]));
  EXPECT_LT(error / rgb.size(), 6.0);
}

TEST_F(Animation, GifSkipsBadRecordsAndFailsWithoutAnyFrame) {
  testing::write_bytes(dir / "text.png", "no picture");
  testing::write_bytes(dir / "huge.png", testing::png_header_only(30000, 30000));
  // 53 bytes whose one frame lies 25600 rows down: decoding it would take 5.7 GB.
  const char huge_frame[] =
      "GIF87a\x07\x00\x05\x00\x81\x00\x00\xc8\x1e\x1e\x00\x00\xff\x00\x00\x00\x00\x00\x00\x2c\x00"
      "\x00"
      "\x00\x64\x63\x6d\x3a\x64\x00\x08\x0e\x00\x01\x08\x1c\x28\x30\x00\xc1\x83\x08\x13\x12\x0c\x08"
      "\x00;";
  testing::write_bytes(dir / "huge_frame.gif", std::string(huge_frame, sizeof huge_frame - 1));
  std::string good = png("good.png", 20, 20);
  std::string missing = (dir / "missing.png").string();
  std::vector<ScreenshotRecord> records = {{missing},
                                           {(dir / "text.png").string()},
                                           {(dir / "huge.png").string()},
                                           {(dir / "huge_frame.gif").string()},
                                           {good}};
  std::string out = export_screenshots_as_video(records, captures, "s", 1.0, "gif");
  EXPECT_EQ(testing::probe_video(out)["frames"].size(), 1u);
  EXPECT_TRUE(console.contains("[GIF EXPORT] Warning: Screenshot not found: " + missing));
  EXPECT_EQ(console
                .lines_starting("[GIF EXPORT] Warning: Could not load image " +
                                (dir / "text.png").string() + ": ")
                .size(),
            1u);
  EXPECT_EQ(console
                .lines_starting("[GIF EXPORT] Warning: Could not load image " +
                                (dir / "huge.png").string() + ": ")
                .size(),
            1u);
  // Wine's GIF decoder refuses a frame outside the logical screen, where WIC reads its size.
  const std::string huge_reason =
      testing::under_wine() ? "cannot identify image file" : "the picture is too large (";
  EXPECT_EQ(console
                .lines_starting("[GIF EXPORT] Warning: Could not load image " +
                                (dir / "huge_frame.gif").string() + ": " + huge_reason)
                .size(),
            1u);
  EXPECT_TRUE(console.contains("[GIF EXPORT] Added frame 5/5: good.png"));

  try {
    export_screenshots_as_video({{missing}, {missing}}, captures, "none", 1.0, "gif");
    FAIL();
  } catch (const ExportError& e) {
    EXPECT_STREQ(e.what(), "No valid images could be loaded");
  }
  EXPECT_FALSE(fs::exists(fs::path(captures) / "none.gif"));
}

TEST_F(Animation, EmptyListFailsAfterCreatingTheDirectory) {
  for (const char* format : {"gif", "mp4"}) {
    std::string fresh = (dir / format).string();
    try {
      export_screenshots_as_video({}, fresh, std::nullopt, 2.0, format);
      FAIL() << format;
    } catch (const ExportError& e) {
      EXPECT_STREQ(e.what(), "No screenshots to export");
    }
    EXPECT_TRUE(fs::is_directory(fresh)) << format;
  }
}

TEST_F(Animation, UnwritableTargetLeavesNoFile) {
  std::vector<ScreenshotRecord> records = {{png("a.png", 16, 16)}};
  EXPECT_ANY_THROW(export_screenshots_as_video(records, captures, "no/such/dir/x", 1.0, "gif"));
  EXPECT_ANY_THROW(export_screenshots_as_video(records, captures, "no/such/dir/x", 1.0, "mp4"));
  fs::create_directories(fs::path(captures) / "taken.gif" / "x");
  EXPECT_ANY_THROW(export_screenshots_as_video(records, captures, "taken", 1.0, "gif"));
  for (const auto& e : fs::directory_iterator(captures))
    EXPECT_EQ(e.path().filename(), "taken.gif") << e.path();
}

// The messages of the MP4 failures, as the preview screen shows them.
TEST_F(Animation, Mp4FailuresSayWhatWentWrong) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  const std::string good = png("good.png", 16, 16);
  const std::string missing = (dir / "missing.png").string();
  const std::string unreadable = (dir / "text.png").string();
  testing::write_bytes(unreadable, "no picture");
  struct Case {
    const char* what;
    std::vector<ScreenshotRecord> records;
    std::string name;
    std::string message;
  } cases[] = {
      {"a folder that does not exist",
       {{good}},
       "no/such/dir/x",
       "Cannot save " + (fs::path(captures) / "no/such/dir/x.mp4").string() + ": the folder " +
           (fs::path(captures) / "no/such/dir").string() + " does not exist."},
      {"a missing first picture",
       {{missing}, {good}},
       "m",
       "Could not load first image: " + missing},
      {"an unreadable first picture",
       {{unreadable}, {good}},
       "u",
       "Could not load first image: " + unreadable},
  };
  for (const Case& c : cases) {
    try {
      export_screenshots_as_video(c.records, captures, c.name, 1.0, "mp4");
      ADD_FAILURE() << c.what;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST_F(Animation, Mp4EncoderLoadsWhereItWasBuilt) {
  EXPECT_EQ(mp4_export_available(), static_cast<bool>(CLICKORY_MP4_BUILT));
}

TEST_F(Animation, Mp4FrameRateFollowsTheDuration) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  std::vector<ScreenshotRecord> records = {
      {png("a.png", 64, 48)}, {png("b.png", 32, 32)}, {png("c.png", 64, 48)}};
  for (double duration : {0.5, 10.0}) {
    std::string out = export_screenshots_as_video(records, captures, "v.avi", duration, "mp4");
    EXPECT_EQ(out, (fs::path(captures) / "v.mp4").string());
    json probe = testing::probe_video(out);
    const json& stream = probe["streams"][0];
    EXPECT_EQ(stream["codec_name"], "h264");
    EXPECT_EQ(stream["profile"], "High");
    EXPECT_EQ(stream["nb_read_frames"], "3");
    EXPECT_DOUBLE_EQ(rate(probe, "r_frame_rate"), 1.0 / duration);
    EXPECT_DOUBLE_EQ(rate(probe, "avg_frame_rate"), 1.0 / duration);
    ASSERT_EQ(probe["frames"].size(), 3u);
    for (const json& f : probe["frames"]) {
      std::string d = f.contains("duration_time") ? f["duration_time"] : f["pkt_duration_time"];
      EXPECT_DOUBLE_EQ(std::stod(d), duration);
    }
  }
  EXPECT_TRUE(console.contains("[VIDEO EXPORT] Added frame 2/3: b.png"));
  EXPECT_TRUE(console.contains("[VIDEO EXPORT] Video created successfully: " +
                               (fs::path(captures) / "v.mp4").string()));
}

// The colours browsers assume for video: limited range, BT.709, and the stream says so.
TEST_F(Animation, Mp4IsTaggedInTheColoursBrowsersAssume) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  std::string out =
      export_screenshots_as_video({{png("a.png", 64, 48)}}, captures, "tags", 1.0, "mp4");
  const json stream = testing::probe_video(out)["streams"][0];
  EXPECT_EQ(stream["pix_fmt"], "yuv420p");
  EXPECT_EQ(stream["color_range"], "tv");
  EXPECT_EQ(stream["color_space"], "bt709");
  EXPECT_EQ(stream["color_primaries"], "bt709");
  EXPECT_EQ(stream["color_transfer"], "bt709");
}

TEST_F(Animation, Mp4OddFirstSizeIsPaddedWithWhiteToEven) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  // Grey with a black last column and row: a cut drops them, a resampling smears them in.
  // Colourless, so that 4:2:0 chroma, shared by each pixel pair, cannot blur the points.
  RgbImage odd(101, 75);
  for (int y = 0; y < odd.height; ++y)
    for (int x = 0; x < odd.width; ++x) {
      bool edge = x == odd.width - 1 || y == odd.height - 1;
      std::uint8_t* px = odd.at(x, y);
      px[0] = px[1] = px[2] = edge ? 0 : 128;
    }
  imaging::write_png(odd, dir / "odd.png");
  std::vector<ScreenshotRecord> records = {
      {(dir / "odd.png").string()}, {png("even.png", 100, 74)}, {png("other.png", 33, 21)}};
  std::string out = export_screenshots_as_video(records, captures, "odd", 1.0, "mp4");
  json probe = testing::probe_video(out);
  EXPECT_EQ(probe["streams"][0]["width"], 102);
  EXPECT_EQ(probe["streams"][0]["height"], 76);
  EXPECT_EQ(probe["streams"][0]["nb_read_frames"], "3");
  auto rgb = testing::first_frame_rgb(out);
  ASSERT_EQ(rgb.size(), 102u * 76 * 3);
  struct Expected {
    int x, y;
    int grey;
    const char* what;
  };
  const Expected points[] = {
      {50, 37, 128, "inside"},
      {100, 30, 0, "the last column, kept"},
      {40, 74, 0, "the last row, kept"},
      {101, 10, 255, "the added column, white"},
      {20, 75, 255, "the added row, white"},
      {101, 75, 255, "the added corner, white"},
  };
  for (const Expected& p : points)
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(rgb[(p.y * 102 + p.x) * 3 + channel], p.grey, 12)
          << p.what << ", channel " << channel;
}

TEST_F(Animation, Mp4SkipsLaterBadRecordsButNeedsTheFirst) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  std::string missing = (dir / "missing.png").string();
  testing::write_bytes(dir / "text.png", "no picture");
  std::string first = png("first.png", 20, 20);
  std::string out = export_screenshots_as_video({{first}, {missing}, {(dir / "text.png").string()}},
                                                captures, "one", 1.0, "mp4");
  EXPECT_EQ(testing::probe_video(out)["streams"][0]["nb_read_frames"], "1");
  EXPECT_TRUE(console.contains("[VIDEO EXPORT] Warning: Screenshot not found: " + missing));
  EXPECT_TRUE(console.contains("[VIDEO EXPORT] Warning: Could not read image: " +
                               (dir / "text.png").string()));
  try {
    export_screenshots_as_video({{missing}, {first}}, captures, "none", 1.0, "mp4");
    FAIL();
  } catch (const ExportError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not load first image: " + missing);
  }
}

TEST_F(Animation, Mp4DropsTransparencyKeepingStoredColours) {
  if (!mp4_export_available()) GTEST_SKIP() << "built without the H.264 encoder";
  testing::write_rgba_png(dir / "clear.png", 32, 32, 0, 0, 255, 0);
  std::string out =
      export_screenshots_as_video({{(dir / "clear.png").string()}}, captures, "c", 1.0, "mp4");
  auto rgb = testing::first_frame_rgb(out);
  ASSERT_EQ(rgb.size(), 32u * 32 * 3);
  EXPECT_LT(rgb[16 * 32 * 3 + 16 * 3], 40);       // red low
  EXPECT_GT(rgb[16 * 32 * 3 + 16 * 3 + 2], 200);  // blue as stored
}

}  // namespace
}  // namespace clickory::util
