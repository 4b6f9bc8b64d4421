#include <string>

#include "common/cancellation.h"
#include "redact/box_merge.h"
#include "redact/finder_settings.h"
#include "redact/line_hits.h"
#include "redact/ocr_limit.h"

namespace clickory::redact {
namespace {

// Wide enough to take in a button around its label, small enough to keep apart a light
// page and a dark panel beside it.
constexpr int GROUND_RADIUS = 24;

// Screens are about 96 pixels an inch; telling OCR so keeps it from guessing.
constexpr int SCREEN_PIXELS_PER_INCH = 96;

void scale_down(std::vector<Hit>& hits, int scale) {
  for (Hit& h : hits) {
    const int x1 = (h.box.x + h.box.width + scale - 1) / scale;
    const int y1 = (h.box.y + h.box.height + scale - 1) / scale;
    h.box.x /= scale;
    h.box.y /= scale;
    h.box.width = x1 - h.box.x;
    h.box.height = y1 - h.box.y;
  }
}

std::vector<Hit> hits_of_pass(OcrEngine& engine, const RgbImage& picture, const OcrPass& pass) {
  const GrayImage image = prepared_for(picture, pass);
  std::vector<Hit> hits;
  for (const OcrLine& line :
       engine.read_lines(image, pass.page_segmentation, SCREEN_PIXELS_PER_INCH * pass.scale))
    for (const Hit& h : hits_in_line(line)) hits.push_back(h);
  scale_down(hits, pass.scale);
  return hits;
}

}  // namespace

GrayImage prepared_for(const RgbImage& picture, const OcrPass& pass) {
  GrayImage gray = gray_of(picture);
  if (pass.preparation == Preparation::dark_on_light) gray = dark_on_light(gray, GROUND_RADIUS);
  if (pass.preparation == Preparation::distance_from_ground)
    gray = distance_from_ground(gray, GROUND_RADIUS / 2);
  return enlarged(gray, pass.scale);
}

std::vector<Hit> find_with(OcrEngine& engine, const RgbImage& picture,
                           const FinderSettings& settings) {
  if (picture.empty()) return {};
  require_ocr_size(picture.width, picture.height);
  if (is_uniform(gray_of(picture))) return {};
  std::vector<Hit> hits;
  for (const OcrPass& pass : settings.passes) {
    throw_if_cancelled();
    for (const Hit& h : hits_of_pass(engine, picture, pass)) hits.push_back(h);
  }
  return merge_hits(clipped_hits(hits, picture.width, picture.height, settings.margin));
}

struct SensitiveTextFinder::Impl {
  explicit Impl(const std::filesystem::path& model_dir) : engine(model_dir) {}
  OcrEngine engine;
  FinderSettings settings;
};

SensitiveTextFinder::SensitiveTextFinder(const std::filesystem::path& model_dir)
    : impl_(std::make_unique<Impl>(model_dir)) {}

SensitiveTextFinder::~SensitiveTextFinder() = default;

std::vector<Hit> SensitiveTextFinder::find(const RgbImage& picture) {
  return find_with(impl_->engine, picture, impl_->settings);
}

}  // namespace clickory::redact
