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
  dark_on_light,           // inverted where the ground is darker than the text on it
  dark_on_light_by_level,  // inverted where the surroundings are below mid grey
  inverted,                // all of it inverted: light text on dark ground reads as dark
  text_on_white,           // text dark on white whatever its colours, plain areas white
};

struct OcrPass {
  int scale = 2;               // whole factor the picture is enlarged by
  int page_segmentation = 11;  // Tesseract's mode: 11 is sparse text, as screens are
  Preparation preparation = Preparation::dark_on_light;
  bool invert_doubtful_lines = true;  // Tesseract's own second try of lines read badly
  bool operator==(const OcrPass&) const = default;
};

struct FinderSettings {
  std::vector<OcrPass> passes = {OcrPass{}};
  bool read_panels = true;  // buttons and bars read again one by one (see flat_panels.h)
  int margin = 2;           // pixels each cover reaches past the letters
};

// The hits of one picture with these settings (see SensitiveTextFinder::find).
std::vector<Hit> find_with(OcrEngine& engine, const RgbImage& picture,
                           const FinderSettings& settings);

// The picture prepared for one pass, as OCR gets it (also what the benchmark gives the
// tesseract command).
GrayImage prepared_for(const RgbImage& picture, const OcrPass& pass);

}  // namespace clickory::redact
