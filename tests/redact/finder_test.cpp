#include <gtest/gtest.h>

#include <fstream>

#include "imaging/picture_codec.h"
#include "redact/model_check.h"
#include "redact/sensitive_text.h"
#include "redact_fixture.h"
#include "support/temp_dir.h"

namespace clickory::redact {
namespace {

class Finder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { finder_ = new SensitiveTextFinder(); }
  static void TearDownTestSuite() {
    delete finder_;
    finder_ = nullptr;
  }
  static SensitiveTextFinder* finder_;
};
SensitiveTextFinder* Finder::finder_ = nullptr;

const Hit* first_of(const std::vector<Hit>& hits, HitKind kind) {
  for (const Hit& h : hits)
    if (h.kind == kind) return &h;
  return nullptr;
}

bool inside(const Box& box, const RgbImage& picture) {
  return box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0 &&
         box.x + box.width <= picture.width && box.y + box.height <= picture.height;
}

TEST_F(Finder, CoversTheMailAddressAndTheKeyAndNothingElse) {
  const RgbImage picture = imaging::read_rgb(fixture_picture());
  const auto hits = finder_->find(picture);
  ASSERT_EQ(hits.size(), 2u);
  const Hit* email = first_of(hits, HitKind::email);
  const Hit* key = first_of(hits, HitKind::key);
  ASSERT_TRUE(email && key);
  EXPECT_TRUE(covers_snugly(email->box, FIXTURE_EMAIL));
  EXPECT_TRUE(covers_snugly(key->box, FIXTURE_KEY));
  EXPECT_LT(email->box.y, key->box.y);  // top to bottom
}

TEST_F(Finder, ReadsLightLettersOnAColouredButton) {
  const auto hits = finder_->find(imaging::read_rgb(fixture_picture("buttons.png")));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, HitKind::email);
  EXPECT_TRUE(covers_snugly(hits[0].box, FIXTURE_BUTTON_EMAIL));
}

TEST_F(Finder, AHitCutByThePictureEdgeStaysInside) {
  // The picture ends in the middle of the key.
  const RgbImage whole = imaging::read_rgb(fixture_picture());
  RgbImage cut(300, whole.height);
  for (int y = 0; y < cut.height; ++y)
    std::copy(whole.at(0, y), whole.at(0, y) + 3 * cut.width, cut.at(0, y));
  const auto hits = finder_->find(cut);
  ASSERT_FALSE(hits.empty());
  for (const Hit& h : hits) EXPECT_TRUE(inside(h.box, cut)) << kind_name(h.kind);
  const Hit* email = first_of(hits, HitKind::email);
  ASSERT_TRUE(email);
  EXPECT_TRUE(covers_snugly(email->box, FIXTURE_EMAIL));
}

TEST_F(Finder, EmptyBlankAndBlackPicturesHaveNoHits) {
  RgbImage white(640, 360);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  for (const RgbImage& picture : {RgbImage(), RgbImage(640, 360), white, RgbImage(1, 1)})
    EXPECT_TRUE(finder_->find(picture).empty()) << picture.width << " x " << picture.height;
}

TEST_F(Finder, RefusesAPictureAboveTheOcrLimit) {
  const RgbImage huge(8000, 5001);  // 40,008,000 pixels
  ASSERT_GT(static_cast<long long>(huge.width) * huge.height, MAX_OCR_PIXELS);
  try {
    finder_->find(huge);
    FAIL() << "no PictureTooLarge";
  } catch (const PictureTooLarge& e) {
    EXPECT_NE(std::string(e.what()).find("8000 x 5001"), std::string::npos) << e.what();
  }
}

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FinderModel, AMissingOrDamagedModelIsNamedInTheError) {
  testing::TempDir garbage, empty, flipped;
  std::ofstream(garbage / "eng.traineddata", std::ios::binary) << std::string(4096, '\x7f');
  std::ofstream(empty / "eng.traineddata").close();
  // The real model with bytes changed all through its network, which Tesseract itself
  // would abort on, beside the fingerprint of the model it was.
  std::string model = bytes_of(default_model_dir() / "eng.traineddata");
  ASSERT_GT(model.size(), 100'000u);
  std::ofstream(flipped / "eng.traineddata.md5") << fingerprint_of(model) << "\n";
  for (std::size_t at = 200; at < model.size(); at += 5000) model[at] ^= 0x55;
  std::ofstream(flipped / "eng.traineddata", std::ios::binary) << model;
  const struct {
    std::filesystem::path dir;
    const char* why;
  } cases[] = {{garbage.path() / "missing", "the file is missing"},
               {garbage.path(), "the file is damaged or not a model"},
               {empty.path(), "the file is empty"},
               {flipped.path(), "the file is damaged (it differs from the one installed)"}};
  for (const auto& c : cases) {
    try {
      SensitiveTextFinder finder(c.dir);
      FAIL() << "no FinderError for " << c.dir;
    } catch (const FinderError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find((c.dir / "eng.traineddata").string() + ": " + c.why), std::string::npos)
          << text;
    }
  }
}

TEST(FinderModel, DpkgsFingerprintOfTheModelIsFoundByItsPath) {
  const std::string md5sums =
      "0123456789abcdef0123456789abcdef  usr/share/doc/tesseract-ocr-eng/copyright\n"
      "D1BE414FBB296B3AD777BFCA655E194E  usr/share/tesseract-ocr/5/tessdata/eng.traineddata\n";
  EXPECT_EQ(fingerprint_in_md5sums(md5sums, "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
            "d1be414fbb296b3ad777bfca655e194e");
  EXPECT_EQ(fingerprint_in_md5sums(md5sums, "/opt/tessdata/eng.traineddata"), std::nullopt);
  EXPECT_EQ(fingerprint_of("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FinderModel, TheModelFolderCanBeChosen) {
  testing::ScopedEnv chosen("CLICKORY_TESSDATA", "/opt/models");
  EXPECT_EQ(default_model_dir(), std::filesystem::path("/opt/models"));
}

TEST(CoverHits, PaintsEachBoxClippedToThePictureAndNothingElse) {
  RgbImage picture(40, 30);
  std::fill(picture.pixels.begin(), picture.pixels.end(), 200);
  cover_hits(picture, {{HitKind::email, {30, 20, 25, 25}}, {HitKind::key, {-5, -5, 8, 7}}},
             {10, 20, 30});
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const bool covered = (x >= 30 && y >= 20) || (x < 3 && y < 2);
      const std::uint8_t* p = picture.at(x, y);
      ASSERT_EQ(p[0], covered ? 10 : 200) << x << ", " << y;
      ASSERT_EQ(p[2], covered ? 30 : 200) << x << ", " << y;
    }
}

}  // namespace
}  // namespace clickory::redact
