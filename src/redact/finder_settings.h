#pragma once
// How the finder reads a picture: the preparation and OCR settings of its passes. The
// defaults are the ones measured best on the screenshot benchmark; the benchmark tries
// others through this.

#include <vector>

#include "redact/ocr_engine.h"
#include "redact/sensitive_text.h"

namespace clickory::redact {

// What is done to the grey picture before OCR.
enum class Preparation {
  none,
  dark_on_light,         // inverted where the ground is dark (themes, buttons)
  distance_from_ground,  // dark where a pixel stands out from its surroundings
};

struct OcrPass {
  int scale = 2;               // whole factor the picture is enlarged by
  int page_segmentation = 11;  // Tesseract's mode: 11 is sparse text, as screens are
  Preparation preparation = Preparation::dark_on_light;
  bool operator==(const OcrPass&) const = default;
};

struct FinderSettings {
  std::vector<OcrPass> passes = {OcrPass{}};
  int margin = 2;  // pixels each cover reaches past the letters
};

// The hits of one picture with these settings (see SensitiveTextFinder::find).
std::vector<Hit> find_with(OcrEngine& engine, const RgbImage& picture,
                           const FinderSettings& settings);

// The picture prepared for one pass, as OCR gets it (also what the benchmark gives the
// tesseract command).
GrayImage prepared_for(const RgbImage& picture, const OcrPass& pass);

}  // namespace clickory::redact
