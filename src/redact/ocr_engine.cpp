#include "redact/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "common/cancellation.h"
#include "common/utf8_path.h"
#include "redact/model_check.h"
#include "redact/ocr_library.h"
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
    TessBaseAPI* probe = TessBaseAPICreate();
    TessBaseAPISetVariable(probe, "debug_file", null_device_name());
    TessBaseAPIDelete(probe);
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

// Tesseract's C interface: its C++ classes would tie the program to the library's layout
// and keep it from being loaded on first use.
struct OcrEngine::Api {
  TessBaseAPI* tess = TessBaseAPICreate();
  ~Api() {
    TessBaseAPIEnd(tess);
    TessBaseAPIDelete(tess);
  }
};

struct MonitorDelete {
  void operator()(ETEXT_DESC* monitor) const { TessMonitorDelete(monitor); }
};
struct IteratorDelete {
  void operator()(TessResultIterator* it) const { TessResultIteratorDelete(it); }
};
struct TextDelete {
  void operator()(char* text) const { TessDeleteText(text); }
};

OcrEngine::OcrEngine(const std::filesystem::path& model_dir) {
  load_ocr_library();
  api_ = std::make_unique<Api>();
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
  if (TessBaseAPIInit5(api_->tess, data.data(), static_cast<int>(data.size()), "eng",
                       tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr, nullptr, 0, false) != 0)
    model_failure(file, "the file is damaged or not a model for this version");
}

OcrEngine::~OcrEngine() = default;

std::vector<OcrLine> OcrEngine::read_lines(const GrayImage& image, const OcrOptions& options) {
  TessBaseAPI* tess = api_->tess;
  TessBaseAPISetPageSegMode(tess, static_cast<tesseract::PageSegMode>(options.page_segmentation));
  TessBaseAPISetVariable(tess, "tessedit_do_invert", options.invert_doubtful_lines ? "1" : "0");
  TessBaseAPISetImage(tess, image.pixels.data(), image.width, image.height, 1, image.width);
  TessBaseAPISetSourceResolution(tess, options.pixels_per_inch);
  const std::unique_ptr<ETEXT_DESC, MonitorDelete> monitor(TessMonitorCreate());
  TessMonitorSetCancelFunc(monitor.get(), cancel_requested);
  const int failed = TessBaseAPIRecognize(tess, monitor.get());
  throw_if_cancelled();
  std::vector<OcrLine> lines;
  if (failed != 0) return lines;
  const std::unique_ptr<TessResultIterator, IteratorDelete> it(TessBaseAPIGetIterator(tess));
  if (!it) return lines;
  const TessPageIterator* page = TessResultIteratorGetPageIteratorConst(it.get());
  do {
    const std::unique_ptr<char, TextDelete> text(
        TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_WORD));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!text ||
        !TessPageIteratorBoundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom))
      continue;
    if (lines.empty() || TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_TEXTLINE))
      lines.emplace_back();
    lines.back().push_back({text.get(),
                            {left, top, right - left, bottom - top},
                            TessResultIteratorConfidence(it.get(), tesseract::RIL_WORD)});
  } while (TessResultIteratorNext(it.get(), tesseract::RIL_WORD));
  TessBaseAPIClear(tess);
  return lines;
}

}  // namespace clickory::redact
