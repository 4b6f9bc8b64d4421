#pragma once
// One Tesseract engine with the English model loaded, reading the words of a grey image
// line by line. Not for several threads at once.

#include <filesystem>
#include <memory>
#include <vector>

#include "redact/gray_image.h"
#include "redact/ocr_word.h"

namespace clickory::redact {

// The model file the engine loads from a model folder.
std::filesystem::path model_file(const std::filesystem::path& model_dir);

struct OcrOptions {
  int page_segmentation = 11;  // Tesseract's page segmentation mode
  int pixels_per_inch = 192;
  bool invert_doubtful_lines = true;
};

class OcrEngine {
 public:
  // Raises FinderError, naming the model file, when it is missing or cannot be loaded.
  explicit OcrEngine(const std::filesystem::path& model_dir);
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // The lines of words in the image with boxes in its pixels. Raises WorkCancelled when
  // cancelled meanwhile.
  std::vector<OcrLine> read_lines(const GrayImage& image, const OcrOptions& options);

 private:
  struct Api;
  std::unique_ptr<Api> api_;
};

}  // namespace clickory::redact
