// The MP4 encoder module through its C interface, loaded from beside the program as the
// export loads it. Frame counts are read back through the module; with CLICKORY_MP4_CHECK_DIR
// set, the videos are kept there with a list of what each must hold (expected.txt), so that
// scripts/mp4-module-check.sh can check them with ffprobe, which we did not write.
#include "util/mp4_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/program_path.h"
#include "support/bmp_file.h"
#include "support/temp_dir.h"

namespace clickory {
namespace {

namespace fs = std::filesystem;

// The C interface takes UTF-8 on every system.
std::string utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

const ClickoryMp4Codec* load_codec() {
  auto dir = platform::program_directory();
  if (!dir) return nullptr;
  auto library = platform::DynamicLibrary::open(
      *dir / platform::shared_library_file_name(CLICKORY_MP4_LIBRARY_BASE));
  auto entry = reinterpret_cast<ClickoryMp4CodecEntry>(library->symbol(CLICKORY_MP4_CODEC_ENTRY));
  platform::keep_loaded(std::move(library));
  return entry();
}

struct Size {
  int width = 0;
  int height = 0;
};

class Mp4CodecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { codec_ = load_codec(); }

  void SetUp() override { ASSERT_NE(codec_, nullptr); }

  // A picture of one colour among the test's inputs.
  std::string picture(const fs::path& name, Size size, testing::Bgr colour = {}) {
    fs::path path = inputs_.path() / name;
    std::ofstream(path, std::ios::binary) << testing::solid_bmp(size.width, size.height, colour);
    return utf8(path);
  }

  std::string bytes_file(const std::string& name, const std::string& bytes) {
    fs::path path = inputs_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return utf8(path);
  }

  // Where a video goes: the folder the ffprobe check reads, when one is set.
  fs::path video(const fs::path& name) const {
    const char* kept = std::getenv("CLICKORY_MP4_CHECK_DIR");
    return (kept ? fs::path(kept) : outputs_.path()) / name;
  }

  // Notes what an independent reader must find in the video.
  static void expect_for_reader(const fs::path& video, int frames, Size size,
                                const std::string& fps) {
    const char* kept = std::getenv("CLICKORY_MP4_CHECK_DIR");
    if (!kept) return;
    std::ofstream list(fs::path(kept) / "expected.txt", std::ios::app | std::ios::binary);
    list << utf8(video.filename()) << '|' << frames << '|' << size.width << '|' << size.height
         << '|' << fps << '\n';
  }

  // Writes `pictures` as one video the way the export does, each next one read meanwhile,
  // and returns the frames added.
  int write(const fs::path& path, const std::vector<std::string>& pictures, Size picture_size,
            double seconds_per_frame) {
    ClickoryMp4Writer* writer = codec_->open(utf8(path).c_str(), picture_size.width,
                                             picture_size.height, seconds_per_frame);
    if (!writer) return -1;
    int added = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const char* next = i + 1 < pictures.size() ? pictures[i + 1].c_str() : nullptr;
      added += codec_->add_picture(writer, pictures[i].c_str(), next);
    }
    codec_->close(writer);
    return added;
  }

  static const ClickoryMp4Codec* codec_;
  testing::TempDir inputs_;
  testing::TempDir outputs_;
};

const ClickoryMp4Codec* Mp4CodecTest::codec_ = nullptr;

struct VideoCase {
  const char* label;
  std::u8string file;
  std::vector<Size> pictures;  // the first gives the picture size
  double seconds_per_frame;
  Size frame;
  const char* fps_text;  // as ffprobe reports the average frame rate
};

TEST_F(Mp4CodecTest, EveryPictureBecomesAFrameOfTheEvenSize) {
  const VideoCase cases[] = {
      {"even size", u8"even.mp4", {{64, 48}, {64, 48}, {64, 48}}, 0.5, {64, 48}, "2/1"},
      {"odd size padded", u8"odd.mp4", {{65, 49}, {65, 49}}, 1.0, {66, 50}, "1/1"},
      {"other sizes stretched",
       u8"stretched.mp4",
       {{64, 48}, {32, 20}, {100, 81}, {64, 48}},
       2.0,
       {64, 48},
       "1/2"},
      {"one frame", u8"single.mp4", {{34, 18}}, 1.0, {34, 18}, "1/1"},
      {"smaller than the encoder's least", u8"tiny.mp4", {{3, 5}, {3, 5}}, 1.0, {16, 16}, "1/1"},
      {"name beyond ASCII", u8"Aufnahme_ä_日本語.mp4", {{40, 30}, {40, 30}}, 0.25, {40, 30}, "4/1"},
      {"a tenth of a frame a second", u8"slow.mp4", {{32, 32}, {32, 32}}, 10.0, {32, 32}, "1/10"},
  };
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> pictures;
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      const auto shade = static_cast<std::uint8_t>(40 * i);
      fs::path name = fs::path(c.file).stem();
      name += "_" + std::to_string(i) + ".bmp";
      pictures.push_back(picture(name, c.pictures[i], {shade, 90, 200}));
    }
    Size size;
    ASSERT_EQ(codec_->picture_size(pictures[0].c_str(), &size.width, &size.height), 1);
    EXPECT_EQ(size.width, c.pictures[0].width);
    EXPECT_EQ(size.height, c.pictures[0].height);
    const fs::path path = video(fs::path(c.file));
    const int frames = static_cast<int>(pictures.size());
    ASSERT_EQ(write(path, pictures, size, c.seconds_per_frame), frames);
    EXPECT_EQ(codec_->frames_in_file(utf8(path).c_str()), frames);
    expect_for_reader(path, frames, c.frame, c.fps_text);
  }
}

// A BMP header claiming `width` x `height` with no pixels behind it.
std::string bmp_claiming(std::uint32_t width, std::uint32_t height) {
  std::string bmp = testing::solid_bmp(1, 1);
  for (int i = 0; i < 4; ++i) {
    bmp[18 + i] = static_cast<char>(width >> (8 * i));
    bmp[22 + i] = static_cast<char>(height >> (8 * i));
  }
  return bmp;
}

TEST_F(Mp4CodecTest, UnreadablePicturesAddNothing) {
  const Size size{32, 24};
  const std::string good = picture("good.bmp", size);
  const std::string bmp = testing::solid_bmp(size.width, size.height);
  const std::string unreadable[] = {
      utf8(inputs_.path() / "missing.bmp"),
      bytes_file("empty.bmp", ""),
      bytes_file("text.bmp", "not a picture at all"),
      bytes_file("cut.bmp", bmp.substr(0, 20)),
      bytes_file("huge.bmp", bmp_claiming(100000, 100000)),
  };
  // Sizes are asked for before any writer reads ahead, as the export does (see mp4_codec.h):
  // libvips' ImageMagick loader, which reads the BMPs, races with itself otherwise.
  for (const std::string& bad : unreadable) {
    Size untouched{-7, -7};
    EXPECT_EQ(codec_->picture_size(bad.c_str(), &untouched.width, &untouched.height), 0) << bad;
    EXPECT_EQ(untouched.width, -7) << bad;
  }
  const fs::path path = video("with_gaps.mp4");
  ClickoryMp4Writer* writer = codec_->open(utf8(path).c_str(), size.width, size.height, 1.0);
  ASSERT_NE(writer, nullptr);
  // Each bad one read ahead while the one before is added, as the export does, and then
  // once more without.
  EXPECT_EQ(codec_->add_picture(writer, good.c_str(), unreadable[0].c_str()), 1);
  for (size_t i = 0; i < std::size(unreadable); ++i) {
    const std::string& bad = unreadable[i];
    const char* next = i + 1 < std::size(unreadable) ? unreadable[i + 1].c_str() : good.c_str();
    EXPECT_EQ(codec_->add_picture(writer, bad.c_str(), next), 0) << bad;
  }
  EXPECT_EQ(codec_->add_picture(writer, good.c_str(), unreadable[0].c_str()), 1);
  for (const std::string& bad : unreadable)
    EXPECT_EQ(codec_->add_picture(writer, bad.c_str(), nullptr), 0) << bad;
  // A picture read ahead but never asked for is dropped; the one asked for is read then.
  EXPECT_EQ(codec_->add_picture(writer, good.c_str(), unreadable[1].c_str()), 1);
  codec_->close(writer);
  EXPECT_EQ(codec_->frames_in_file(utf8(path).c_str()), 3);
  expect_for_reader(path, 3, size, "1/1");
}

TEST_F(Mp4CodecTest, UnwritablePlaceGivesNoWriter) {
  const fs::path file_as_folder = outputs_.path() / "plain_file";
  std::ofstream(file_as_folder) << "x";
  const fs::path places[] = {outputs_.path() / "no" / "such" / "folder" / "v.mp4",
                             file_as_folder / "v.mp4"};
  for (const fs::path& place : places) {
    ClickoryMp4Writer* writer = codec_->open(utf8(place).c_str(), 32, 24, 1.0);
    EXPECT_EQ(writer, nullptr) << place;
    if (writer) codec_->close(writer);
    EXPECT_FALSE(fs::exists(place)) << place;
  }
}

TEST_F(Mp4CodecTest, NoVideoReadsAsMinusOne) {
  const std::string not_videos[] = {
      utf8(outputs_.path() / "missing.mp4"),
      bytes_file("empty.mp4", ""),
      picture("picture.mp4", {16, 16}),
  };
  for (const std::string& path : not_videos)
    EXPECT_EQ(codec_->frames_in_file(path.c_str()), -1) << path;
}

// An export whose every picture failed must not pass for a finished video.
TEST_F(Mp4CodecTest, VideoWithoutFramesReadsAsNone) {
  const fs::path path = video("no_frames.mp4");
  ASSERT_EQ(write(path, {}, {32, 24}, 1.0), 0);
  EXPECT_EQ(codec_->frames_in_file(utf8(path).c_str()), -1);
}

}  // namespace
}  // namespace clickory
