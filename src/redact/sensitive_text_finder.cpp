#include <string>

#include "common/cancellation.h"
#include "redact/box_merge.h"
#include "redact/finder_settings.h"
#include "redact/flat_panels.h"
#include "redact/line_hits.h"
#include "redact/ocr_limit.h"

namespace clickory::redact {
namespace {

// Wide enough to take in a button around its label, small enough to keep apart a light
// page and a dark panel beside it.
constexpr int GROUND_RADIUS = 24;
// About the height of screen text: the mean around a letter is between it and its ground.
constexpr int TEXT_RADIUS = 8;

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
       engine.read_lines(image, {pass.page_segmentation, SCREEN_PIXELS_PER_INCH * pass.scale,
                                 pass.invert_doubtful_lines}))
    for (const Hit& h : hits_in_line(line)) hits.push_back(h);
  scale_down(hits, pass.scale);
  return hits;
}

// A button's text, read alone: enlarged more than a page (its one line is short), dark on
// light, as a single line.
constexpr int PANEL_SCALE = 3;
constexpr int PANEL_PAGE_SEGMENTATION = 7;

GrayImage crop(const GrayImage& image, const Box& box) {
  GrayImage out(box.width, box.height);
  for (int y = 0; y < box.height; ++y)
    std::copy_n(&image.pixels[static_cast<std::size_t>(box.y + y) * image.width + box.x], box.width,
                &out.pixels[static_cast<std::size_t>(y) * box.width]);
  return out;
}

std::vector<Hit> hits_on_panels(OcrEngine& engine, const RgbImage& picture) {
  const GrayImage gray = gray_of(picture);
  std::vector<Hit> hits;
  for (const FlatPanel& panel : flat_panels(picture)) {
    throw_if_cancelled();
    GrayImage part = crop(gray, panel.box);
    if (panel.light_text)
      for (std::uint8_t& g : part.pixels) g = static_cast<std::uint8_t>(255 - g);
    std::vector<Hit> found;
    for (const OcrLine& line :
         engine.read_lines(enlarged(part, PANEL_SCALE),
                           {PANEL_PAGE_SEGMENTATION, SCREEN_PIXELS_PER_INCH * PANEL_SCALE, false}))
      for (const Hit& h : hits_in_line(line)) found.push_back(h);
    scale_down(found, PANEL_SCALE);
    for (Hit& h : found) {
      h.box.x += panel.box.x;
      h.box.y += panel.box.y;
      hits.push_back(h);
    }
  }
  return hits;
}

}  // namespace

GrayImage prepared_for(const RgbImage& picture, const OcrPass& pass) {
  GrayImage gray = gray_of(picture);
  if (pass.preparation == Preparation::dark_on_light) gray = dark_on_light(gray, GROUND_RADIUS);
  if (pass.preparation == Preparation::dark_on_light_by_level)
    gray = dark_on_light_by_level(gray, GROUND_RADIUS);
  if (pass.preparation == Preparation::text_on_white)
    gray = text_on_white(gray, GROUND_RADIUS, TEXT_RADIUS);
  if (pass.preparation == Preparation::inverted)
    for (std::uint8_t& g : gray.pixels) g = static_cast<std::uint8_t>(255 - g);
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
  if (settings.read_panels)
    for (const Hit& h : hits_on_panels(engine, picture)) hits.push_back(h);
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
