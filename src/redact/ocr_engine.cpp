#include "redact/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "common/cancellation.h"
#include "common/utf8_path.h"
#include "redact/model_check.h"
#include "redact/system_paths.h"

namespace clickory::redact {
namespace {

void quiet_leptonica(const char*) {}

// Tesseract and Leptonica write warnings of their own on standard error (resolution
// guesses, empty pages); a user of the command line would take them for ours. Both switches
// are process-wide (Tesseract's debug_file is a global setting, whichever engine sets it),
// so they are thrown once, before any engine reads.
void silence_ocr_libraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    leptSetStderrHandler(quiet_leptonica);
    tesseract::TessBaseAPI probe;
    probe.SetVariable("debug_file", null_device_name());
  });
}

std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void model_failure(const std::filesystem::path& file, const std::string& why) {
  throw FinderError("Cannot load the OCR model " + utf8_of(file) + ": " + why +
                    ". Install the English model, or point CLICKORY_TESSDATA at its folder.");
}

bool cancel_requested(void*, int) { return cancellation_requested(); }

}  // namespace

std::filesystem::path model_file(const std::filesystem::path& model_dir) {
  return model_dir / "eng.traineddata";
}

struct OcrEngine::Api {
  tesseract::TessBaseAPI tess;
};

OcrEngine::OcrEngine(const std::filesystem::path& model_dir) : api_(std::make_unique<Api>()) {
  silence_ocr_libraries();
  const std::filesystem::path file = model_file(model_dir);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) model_failure(file, "the file is missing");
  // Read here rather than by Tesseract, which takes narrow names only and tells nothing of
  // why a load failed.
  const std::string data = read_whole(file);
  if (data.empty()) model_failure(file, "the file is empty or unreadable");
  const std::optional<std::string> recorded = recorded_fingerprint(file);
  if (recorded && fingerprint_of(data) != *recorded)
    model_failure(file, "the file is damaged (it differs from the one installed)");
  if (api_->tess.Init(data.data(), static_cast<int>(data.size()), "eng", tesseract::OEM_LSTM_ONLY,
                      nullptr, 0, nullptr, nullptr, false, nullptr) != 0)
    model_failure(file, "the file is damaged or not a model for this version");
}

OcrEngine::~OcrEngine() { api_->tess.End(); }

std::vector<OcrLine> OcrEngine::read_lines(const GrayImage& image, const OcrOptions& options) {
  tesseract::TessBaseAPI& tess = api_->tess;
  tess.SetPageSegMode(static_cast<tesseract::PageSegMode>(options.page_segmentation));
  tess.SetVariable("tessedit_do_invert", options.invert_doubtful_lines ? "1" : "0");
  tess.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
  tess.SetSourceResolution(options.pixels_per_inch);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = cancel_requested;
  const int failed = tess.Recognize(&monitor);
  throw_if_cancelled();
  std::vector<OcrLine> lines;
  if (failed != 0) return lines;
  std::unique_ptr<tesseract::ResultIterator> it(tess.GetIterator());
  if (!it) return lines;
  constexpr auto word_level = tesseract::RIL_WORD;
  do {
    std::unique_ptr<char[]> text(it->GetUTF8Text(word_level));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!text || !it->BoundingBox(word_level, &left, &top, &right, &bottom)) continue;
    if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) lines.emplace_back();
    lines.back().push_back(
        {text.get(), {left, top, right - left, bottom - top}, it->Confidence(word_level)});
  } while (it->Next(word_level));
  tess.Clear();
  return lines;
}

}  // namespace clickory::redact
